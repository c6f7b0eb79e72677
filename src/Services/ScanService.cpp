/*
 * Sets up a scan and gathers its file queries: folders or libraries are turned into queries,
 * counted, and kept in QueryList with a running total. Initialize must come first, since the query
 * methods throw without its options; the empty-folder scan has its own set-up. Each query shares
 * the scan's stop flag and feeds one Counting object, which turns the files found into a progress
 * value. A folder that fails is logged and shown, and the next one is tried.
 */
#include "Services/ScanService.h"

#include "Interfaces/IExcludeFolderContextService.h"
#include "Interfaces/IJQSettingsContextService.h"
#include "Interfaces/IMessageDialogService.h"
#include "Platform/Log.h"
#include "Platform/Mvvm/ServiceCollection.h"
#include "Platform/Storage/FutureAccessList.h"
#include "Platform/Storage/QueryFilter.h"
#include "Platform/Storage/StorageFileQueryResult.h"
#include "Platform/Storage/StorageLibrary.h"
#include "Services/ImageScanComponentService.h"
#include "Services/ScanFailure.h"
#include "Shared/AppMessenger.h"
#include "Shared/Utility.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace Velmora::Services {

namespace {

using Platform::Storage::FolderDepth;
using Platform::Storage::FutureAccessList;
using Platform::Storage::IndexerOption;

std::shared_ptr<Interfaces::IJQSettingsContextService> Settings() {
    return Platform::Ioc::Default().GetRequiredService<Interfaces::IJQSettingsContextService>();
}

} // namespace

void ScanService::Initialize(std::shared_ptr<Interfaces::IFileStorageContextService> fileStorageContextService,
                             std::shared_ptr<Interfaces::IScanComponentService> scanComponentService) {
    // Both arguments are checked before anything changes, so a null one leaves the previous set-up
    // as it was.
    if (!fileStorageContextService) throw std::invalid_argument("fileStorageContextService");
    if (!scanComponentService) throw std::invalid_argument("scanComponentService");
    totalFilesCount_ = 0;
    // A new flag, not the old one reset: queries of an earlier scan may still hold that one and
    // must stay stopped.
    stopRequested_ = std::make_shared<std::atomic<bool>>(false);
    {
        // A count still running for a scan set up before shows nothing more.
        std::lock_guard lock(counting_->Mutex);
        counting_->Over = true;
    }
    // Replaced only after the lock is released, since dropping the last owner would otherwise
    // destroy a mutex that is still locked.
    counting_ = std::make_shared<Counting>();
    counting_->Halfway = countHalfway_;
    scanServiceType = std::move(scanComponentService);
    _fileStorageContextService = std::move(fileStorageContextService);
    FilesData.clear();
    NSHashFilesData.clear();
    QueryList.clear();
    contentKeys_.Clear();

    searchQueryOptions_ = scanServiceType->InitializeComponents();
    if (!searchQueryOptions_) throw std::logic_error("The scan component gave no query options.");
    auto settings = Settings()->JQSettings();
    // Must precede the excluded folders: the next step appends to the filter it reads back, and
    // this call would overwrite them.
    searchQueryOptions_->SetApplicationSearchFilter(Shared::Utility::GetApplicationSearchFilterParam(settings.ExcludeFileSizeFilter));

    // Excluded folders: the folders themselves and everything below them.
    searchQueryOptions_->SetApplicationSearchFilter(
        Shared::Utility::AppendExcludedFolderFilter(searchQueryOptions_->ApplicationSearchFilter()));

    // Sent once the options are ready, so a set-up that throws above announces no scan.
    Shared::AppMessenger::SendScanState(true);

    if (IsImageScanComponent() &&
        Settings()->JQSettings().ScanAlgorithmType == DataModel::Model::SettingsModel::ScanAlgorithm::SameAppearance)
        LoadImageCoreSearchServices();
}

// Appearance scan set-up: the image services, and where grouped records and failures go.
void ScanService::LoadImageCoreSearchServices() {
    appearanceScan_.LoadImageCoreSearchServices();
    appearanceScan_.SetFileStorageContextService(_fileStorageContextService);
    // The handler captures nothing, so it does not depend on this service's lifetime.
    appearanceScan_.SetFileFailureHandler(
        [](const StorageFilePtr& file, std::uint64_t size, const std::string& token, std::exception_ptr error) {
            LogFileFailure(file->Path(), size, token, error);
        });
}

bool ScanService::IsImageScanComponent() const {
    return dynamic_cast<const ImageScanComponentService*>(scanServiceType.get()) != nullptr;
}

// Makes no query options, so this set-up alone does not permit the file query methods.
void ScanService::InitializeForEmptyFolderScan(std::shared_ptr<Interfaces::IFolderStorageContextService> folderStorageContextService) {
    if (!folderStorageContextService) throw std::invalid_argument("folderStorageContextService");
    _folderStorageContextService = std::move(folderStorageContextService);
    FutureAccessList::Clear();
    Shared::AppMessenger::SendScanState(true);
}

// With halfway at 1000000, that many files give 0.30 * 1/2 = 0.150 and three times as many give
// 0.225. Rounding down and the cap at 0.299 keep the value below CountShare; the floor of 1 on
// halfway keeps the divisor above zero.
double ScanService::CountedProgress(std::uint64_t files, double halfway) {
    const double f = static_cast<double>(files);
    return std::min(CountShare - 0.001, std::floor(1000.0 * CountShare * f / (f + std::max(1.0, halfway))) / 1000.0);
}

void ScanService::Counting::Add(std::size_t files) {
    const double value = CountedProgress(Files.fetch_add(files, std::memory_order_relaxed) + files, Halfway);
    // Most calls end here without the lock, as the value moves in thousandths: at the default
    // scale the first step takes about 3345 files.
    if (value <= Shown.load(std::memory_order_relaxed)) return;
    std::lock_guard lock(Mutex);
    // Tested again under the lock, because another thread may have shown a higher value, or the
    // count may have ended, since the first test.
    if (Over || !Progress || value <= Shown.load(std::memory_order_relaxed)) return;
    Shown.store(value, std::memory_order_relaxed);
    Progress->Report(value);
}

// Call it after Initialize, which replaces the counter and its receiver with it. The lock is
// needed because the counting threads read Progress.
void ScanService::ReportCountTo(std::shared_ptr<Platform::IProgress<double>> progress) {
    std::lock_guard lock(counting_->Mutex);
    counting_->Progress = std::move(progress);
}

void ScanService::Watch(Platform::Storage::StorageFileQueryResult& query) const {
    query.SetStopFlag(stopRequested_);
    // The watcher holds its own share of the counter, so a query that outlives its scan adds to
    // the old counter and not to the next scan's.
    query.SetCountWatcher([counting = counting_](std::size_t files) { counting->Add(files); });
}

Platform::Task<void> ScanService::AddQueryForFolder(QueryFolder folder, bool retryWithoutIndexer) {
    auto query = folder->CreateFileQueryWithOptions(*searchQueryOptions_);
    Watch(*query);
    auto count = co_await query->GetItemCountAsync();
    // A stopped query also counts no files, so the stop is checked before an empty result is taken
    // as a reason to retry.
    if (count == 0 && retryWithoutIndexer && !StopRequested()) {
        // This changes the shared options, so queries made for later folders go without the
        // indexer too.
        searchQueryOptions_->SetIndexerOption(IndexerOption::DoNotUseIndexer);
        query = folder->CreateFileQueryWithOptions(*searchQueryOptions_);
        // The second query is a new object and needs the stop flag and the watcher again.
        Watch(*query);
        count = co_await query->GetItemCountAsync();
    }
    if (count > 0) {
        QueryList.emplace_back(query, count);
        totalFilesCount_ += count;
    }
}

Platform::Task<void> ScanService::ShowTokenFailure(const std::string& token, std::exception_ptr failure) {
    auto described = ScanFailure::From(failure);
    Platform::Log::Information("Folder token: " + token);
    Platform::Log::Error(Platform::Log::Escaped(described.Message));
    Platform::Log::Error(described.Trace);
    // Without a dialog service the failure is only logged.
    if (auto dialogs = Platform::Ioc::Default().GetService<Interfaces::IMessageDialogService>())
        co_await dialogs->ShowExceptionRaisedDialog("At fold tokens fetch", failure);
}

Platform::Task<void> ScanService::GetQueryListFromFolders(std::vector<std::string> FolderTokens) {
    if (!searchQueryOptions_) throw std::logic_error("Initialize must come first.");
    for (const auto& token : FolderTokens) {
        // C++ does not allow co_await inside a catch handler, so the failure is kept and shown
        // after it.
        std::exception_ptr failure;
        try {
            auto folder = co_await FutureAccessList::GetFolderAsync(token);
            auto query = folder->CreateFileQueryWithOptions(*searchQueryOptions_);
            Watch(*query);
            auto count = co_await query->GetItemCountAsync();
            if (count > 0) {
                QueryList.emplace_back(query, count);
                totalFilesCount_ += count;
            }
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) co_await ShowTokenFailure(token, failure);
    }
}

Platform::Task<void> ScanService::GetQueryListFromFolderModels(std::vector<Models::FolderModel> folderModels) {
    if (!searchQueryOptions_) throw std::logic_error("Initialize must come first.");
    for (const auto& model : folderModels) {
        std::exception_ptr failure;
        try {
            auto folder = co_await FutureAccessList::GetFolderAsync(model.FolderToken);
            // The depth is set for every folder, because the options are shared and would
            // otherwise keep the previous folder's depth.
            if (!model.IsDeepScanEnabled) {
                Platform::Log::Information("Shallow scan for folder: " + Platform::Log::Escaped(model.FolderPath));
                searchQueryOptions_->SetFolderDepth(FolderDepth::Shallow);
            } else {
                searchQueryOptions_->SetFolderDepth(FolderDepth::Deep);
            }
            co_await AddQueryForFolder(folder, true);
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) co_await ShowTokenFailure(model.FolderToken, failure);
    }
}

Platform::Task<void> ScanService::CreateQueryOptionsForUserLibrary() {
    if (!searchQueryOptions_) throw std::logic_error("Initialize must come first.");
    using Platform::Storage::KnownLibraryId;
    // Gathered here first: a failure in one library is not caught, and it then leaves QueryList
    // and the total untouched. Libraries without files are kept as well, unlike empty folders.
    std::vector<std::pair<std::shared_ptr<Platform::Storage::StorageFileQueryResult>, std::uint32_t>> found;
    for (auto id : {KnownLibraryId::Pictures, KnownLibraryId::Music, KnownLibraryId::Videos}) {
        auto library = co_await Platform::Storage::StorageLibrary::GetLibraryAsync(id);
        auto query = library->SaveFolder()->CreateFileQueryWithOptions(*searchQueryOptions_);
        Watch(*query);
        auto count = co_await query->GetItemCountAsync();
        found.emplace_back(query, count);
    }
    for (const auto& entry : found) totalFilesCount_ += entry.second;
    for (auto& entry : found) QueryList.push_back(std::move(entry));
}

// The caller holds the reservation by keeping the returned pointer. Only a weak reference stays
// here, so it ends by itself when the last copy goes, also after an exception; null means another
// scan holds it.
std::shared_ptr<void> ScanService::TryReserve() {
    if (!reservation_.expired()) {
        Platform::Log::Warning("Another scan is still running; this scan was not started.");
        return nullptr;
    }
    auto reservation = std::make_shared<int>(0);
    reservation_ = reservation;
    return reservation;
}

} // namespace Velmora::Services
