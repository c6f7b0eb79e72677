#include "Services/ScanService.h"

#include "Interfaces/IJQSettingsContextService.h"
#include "Platform/Async/Awaitables.h"
#include "Platform/Log.h"
#include "Platform/Mvvm/ServiceCollection.h"
#include "Platform/Storage/FutureAccessList.h"
#include "Platform/Storage/StorageErrors.h"
#include "Platform/Storage/StorageFile.h"
#include "Platform/Storage/StorageFileQueryResult.h"
#include "Services/ScanFailure.h"
#include "Shared/Constants.h"

#include <stdexcept>

namespace Velmora::Services {

namespace {

using DataModel::Model::SettingsModel;
using Platform::Storage::BasicProperties;
using Platform::Storage::StorageErrorKind;
using Platform::Storage::StorageException;

constexpr std::uint32_t BatchSize = 100;
constexpr std::int32_t SizeRetries = 3;

std::shared_ptr<Interfaces::IJQSettingsContextService> Settings() {
    auto service = Platform::Ioc::Default().GetService<Interfaces::IJQSettingsContextService>();
    if (!service) throw std::logic_error("The settings service is not registered.");
    return service;
}

std::string AlgorithmName(SettingsModel::ScanAlgorithm algorithm) {
    switch (algorithm) {
    case SettingsModel::ScanAlgorithm::SameContent: return "SameContent";
    case SettingsModel::ScanAlgorithm::SameName: return "SameName";
    case SettingsModel::ScanAlgorithm::SameSize: return "SameSize";
    case SettingsModel::ScanAlgorithm::SameNameSize: return "SameNameSize";
    case SettingsModel::ScanAlgorithm::SameAppearance: return "SameAppearance";
    }
    return std::to_string(static_cast<std::int32_t>(algorithm));
}

} // namespace

Platform::Task<std::optional<BasicProperties>> ScanService::GetBasicPropertiesWithRetryAsync(StorageFilePtr file,
                                                                                           std::int32_t maxRetries) {
    const auto& path = file->Path();
    for (std::int32_t attempt = 0; attempt < maxRetries; ++attempt) {
        std::optional<StorageErrorKind> kind;
        std::string message;
        try {
            co_return co_await file->GetBasicPropertiesAsync();
        } catch (const StorageException& e) {
            kind = e.Kind();
            message = e.what();
        } catch (const std::exception& e) {
            kind = StorageErrorKind::Unexpected;
            message = e.what();
        }
        switch (*kind) {
        case StorageErrorKind::Disconnected:
            Platform::Log::Warning("COM disconnection for file " + path + ", attempt " + std::to_string(attempt + 1) + "/" +
                                   std::to_string(maxRetries));
            if (attempt < maxRetries - 1) {
                co_await Platform::Delay(100 * (attempt + 1));
                continue;
            }
            Platform::Log::Error("Failed to get properties for " + path + " after " + std::to_string(maxRetries) +
                                 " attempts: " + message);
            co_return std::nullopt;
        case StorageErrorKind::AccessDenied:
            Platform::Log::Warning("Access denied for file " + path + ": " + message);
            co_return std::nullopt;
        case StorageErrorKind::NotFound:
            Platform::Log::Warning("File not found " + path + ": " + message);
            co_return std::nullopt;
        default:
            Platform::Log::Error("Unexpected error getting properties for " + path + ": " + message);
            co_return std::nullopt;
        }
    }
    co_return std::nullopt;
}

Platform::Task<void> ScanService::PrepareContentKeys() {
    // Every file of every query with its size, so each content key is computed once, in
    // parallel, before the walk. Nothing here is logged or stored: the walk does that in its
    // own order, and files this step cannot read are left to the walk.
    std::vector<ContentKeyTable::Candidate> candidates;
    for (auto& [query, count] : QueryList) {
        if (count == 0) continue;
        auto files = co_await query->GetFilesAsync();
        for (auto& file : files) {
            if (Platform::Storage::ToString(file->Attributes()) == Shared::Constants::CLOUD_ATTRIBUTE) continue;
            try {
                auto properties = co_await file->GetBasicPropertiesAsync();
                candidates.push_back({file, properties.Size});
            } catch (...) {
            }
        }
    }
    co_await contentKeys_.Prepare(std::move(candidates));
}

Platform::Task<void> ScanService::ProcessFiles(std::shared_ptr<Platform::IProgress<double>> progress) {
    if (!_fileStorageContextService) throw std::logic_error("Initialize must come first.");
    std::uint32_t processed = 1;
    auto algorithm = Settings()->JQSettings().ScanAlgorithmType;
    Platform::Log::Information("Algo: " + AlgorithmName(algorithm));
    Platform::Log::Information("Total files: " + std::to_string(totalFilesCount_));
    auto report = [&](double value) {
        if (progress) progress->Report(value);
    };
    if (totalFilesCount_ == 0) {
        Platform::Log::Warning("No files found to process. Scan completed.");
        report(100.0);
        co_return;
    }

    using A = SettingsModel::ScanAlgorithm;
    contentKeys_.Clear();
    if (algorithm == A::SameContent || (algorithm == A::SameAppearance && !IsImageScanComponent()))
        co_await PrepareContentKeys();

    // One file reached through two paths (a linked or mounted folder, a hard link) is checked
    // once: paired with itself it would offer the only copy for deletion.
    std::map<std::pair<std::uint64_t, std::uint64_t>, std::string> seenFiles;
    for (auto& [query, count] : QueryList) {
        auto token = Platform::Storage::FutureAccessList::Add(query->Folder());
        for (std::uint32_t index = 0; index < count; index += BatchSize) {
            FileSameContentModelsList = {};
            auto files = co_await query->GetFilesAsync(index, BatchSize);
            for (auto& file : files) {
                // 64-bit arithmetic: processed × 100 overflows 32 bits beyond 42 million files.
                report(static_cast<double>(static_cast<std::uint64_t>(processed) * 100U / totalFilesCount_));
                if (Platform::Storage::ToString(file->Attributes()) == Shared::Constants::CLOUD_ATTRIBUTE) {
                    Platform::Log::Information("File: " + file->Path() + " is in ONLINE mode");
                    ++processed;
                    continue;
                }
                if (auto id = file->FileId(); id.second != 0) {
                    auto [seen, first] = seenFiles.try_emplace(id, file->Path());
                    if (!first) {
                        Platform::Log::Information("File: " + file->Path() + " is the same file as " + seen->second +
                                                   "; skipped");
                        ++processed;
                        continue;
                    }
                }
                auto properties = co_await GetBasicPropertiesWithRetryAsync(file, SizeRetries);
                if (!properties) {
                    ++processed;
                    continue;
                }
                std::uint64_t size = properties->Size;
                std::exception_ptr failure;
                try {
                    switch (Settings()->JQSettings().ScanAlgorithmType) {
                    case A::SameContent: co_await CheckFilesByContent(file, size, token); break;
                    case A::SameName: co_await CheckFilesByName(file, size, token); break;
                    case A::SameSize: co_await CheckFilesBySize(file, size, token); break;
                    case A::SameNameSize: co_await CheckFilesByNameSize(file, size, token); break;
                    case A::SameAppearance:
                        if (IsImageScanComponent())
                            co_await CheckFilesBySimilarity(file, size, token);
                        else
                            co_await CheckFilesByContent(file, size, token);
                        break;
                    default: break;
                    }
                } catch (...) {
                    failure = std::current_exception();
                }
                if (failure) LogFileFailure(file->Path(), size, token, failure);
                ++processed;
            }
            _fileStorageContextService->AddFiles(FileSameContentModelsList.Items());
        }
    }

    FilesData.clear();
    NSHashFilesData.clear();
    contentKeys_.Clear();
    if (Settings()->JQSettings().ScanAlgorithmType == A::SameAppearance && IsImageScanComponent())
        co_await ProcessGroupedSimilarImageFiles();
}

void ScanService::LogFileFailure(const std::string& path, std::uint64_t size, const std::string& token,
                                 std::exception_ptr failure) {
    auto described = ScanFailure::From(failure);
    Platform::Log::Error(described.Message + "|" + std::to_string(described.HResult) + " - while processing file " + path +
                         "\n" + described.Trace);
    Platform::Log::Error("Size: " + std::to_string(size));
    Platform::Log::Error("Token: " + token);
}

// Appearance criterion: the image is measured on the workers; a file that cannot be
// measured is reported in walk order with the walk's own failure lines.
Platform::Task<void> ScanService::CheckFilesBySimilarity(StorageFilePtr current_file, std::uint64_t file_size,
                                                         std::string token) {
    co_await appearanceScan_.CheckFilesBySimilarity(std::move(current_file), file_size, std::move(token));
}

Platform::Task<void> ScanService::ProcessGroupedSimilarImageFiles() {
    co_await appearanceScan_.ProcessGroupedSimilarImageFiles();
}

} // namespace Velmora::Services
