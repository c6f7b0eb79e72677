#include "Services/ScanService.h"

#include "Platform/Async/Awaitables.h"
#include "Platform/DateTimeText.h"
#include "Platform/Storage/FutureAccessList.h"
#include "Platform/Storage/StorageFile.h"
#include "Platform/Storage/StorageFileQueryResult.h"
#include "Platform/Storage/StorageFolder.h"

namespace Velmora::Services {

namespace {

using DataModel::Model::FileContentModel;

FileContentModel Record(const Platform::Storage::StorageFile& file, const std::string& token, std::uint64_t size) {
    FileContentModel m;
    m.Name = file.Name();
    m.AccessKey = token;
    m.FileSize = size;
    m.Path = file.Path();
    m.CreatedDateStamp = file.DateCreated();
    m.CreatedDate = Platform::DateTimeText::ToDisplayText(m.CreatedDateStamp);
    return m;
}

} // namespace

std::string ScanService::WalkedFile::Path() const { return Files->PathAt(Index); }

const std::string* ScanService::StableToken(const std::string& token) {
    // A walk takes one token per query; the current one is the last.
    for (auto it = walkTokens_.rbegin(); it != walkTokens_.rend(); ++it)
        if (*it == token) return &*it;
    return &walkTokens_.emplace_back(token);
}

Platform::Task<ScanService::StorageFilePtr> ScanService::ReopenFirstFile(const FirstSeen& first) {
    // Read ahead for the batch on a worker, as a rule.
    if (auto found = lookups_.FirstFiles.find(first.File); found != lookups_.FirstFiles.end()) {
        if (found->second.Error) std::rethrow_exception(found->second.Error);
        co_return found->second.File;
    }
    const auto path = first.Path();
    // The walk keeps the folder of every token it took; the stored list is the way back only
    // for a token the walk did not take.
    std::shared_ptr<Platform::Storage::StorageFolder> folder;
    if (auto kept = walkFolders_.find(first.Token()); kept != walkFolders_.end())
        folder = kept->second;
    else
        folder = co_await Platform::Storage::FutureAccessList::GetFolderAsync(first.Token());
    auto relative = Platform::Storage::StorageFolder::GetRelativePath(folder->Path(), path);
    auto work = [folder, relative] {
        auto task = folder->GetFileAsync(relative);
        return task.IsCompleted() ? task.Result() : nullptr;
    };
    auto file = co_await Platform::RunOnWorker(std::move(work));
    if (!file) file = co_await folder->GetFileAsync(relative);
    co_return file;
}

std::optional<ContentHasher::Stamp> ScanService::StatusNow(const Platform::Storage::StorageFile& file) const {
    if (auto found = lookups_.CurrentStatus.find(file.Path()); found != lookups_.CurrentStatus.end() && found->second)
        return found->second;
    return std::nullopt;
}

std::optional<ScanService::FirstSeen> ScanService::FirstOfSize(std::uint64_t file_size, const std::string& token) {
    if (auto it = FilesData.find(file_size); it != FilesData.end()) return it->second;
    FilesData.emplace(file_size, FirstSeen{StableToken(token), walkAt_});
    return std::nullopt;
}

void ScanService::AddPair(DataModel::Model::FileContentModel first, DataModel::Model::FileContentModel current) {
    FileSameContentModelsList.Add(std::move(first));
    FileSameContentModelsList.Add(std::move(current));
}

Platform::Task<void> ScanService::CheckFilesBySize(StorageFilePtr current_file, std::uint64_t file_size, std::string token) {
    auto first = FirstOfSize(file_size, token);
    if (!first) co_return;
    auto firstFile = co_await ReopenFirstFile(*first);
    // The batch set keeps a path once: the first file's record is made only when missing.
    if (!FileSameContentModelsList.Contains(firstFile->Path())) {
        auto a = Record(*firstFile, first->Token(), file_size);
        a.Hash = file_size;
        FileSameContentModelsList.Add(std::move(a));
    }
    auto b = Record(*current_file, token, file_size);
    b.Hash = file_size;
    FileSameContentModelsList.Add(std::move(b));
}

Platform::Task<void> ScanService::CheckFilesByName(StorageFilePtr current_file, std::uint64_t file_size, std::string token) {
    return CheckFilesByNameKey(std::move(current_file), file_size, std::move(token), std::string(), true);
}

Platform::Task<void> ScanService::CheckFilesByNameSize(StorageFilePtr current_file, std::uint64_t file_size,
                                                       std::string token) {
    auto key = std::to_string(file_size) + current_file->Name();
    return CheckFilesByNameKey(std::move(current_file), file_size, std::move(token), std::move(key), false);
}

Platform::Task<void> ScanService::CheckFilesByNameKey(StorageFilePtr current_file, std::uint64_t file_size, std::string token,
                                                      std::string key, bool byNameOnly) {
    if (byNameOnly) key = current_file->Name();
    auto [it, added] = NSHashFilesData.try_emplace(Shared::OrdinalIgnoreCaseComparer::Fold(key), FirstSeen{});
    if (added) {
        it->second = FirstSeen{StableToken(token), walkAt_};
        co_return;
    }
    auto first = it->second;
    auto firstFile = co_await ReopenFirstFile(first);
    // Under the name criterion the first file's size is its own.
    // The reopened file's status was read as it was reopened.
    std::uint64_t firstSize = byNameOnly ? firstFile->StatusWhenMade().Size : file_size;
    auto a = Record(*firstFile, first.Token(), firstSize);
    auto b = Record(*current_file, token, file_size);
    if (!byNameOnly) {
        a.NSHash = key;
        b.NSHash = key;
    }
    AddPair(std::move(a), std::move(b));
}

Platform::Task<void> ScanService::CheckFilesByContent(StorageFilePtr current_file, std::uint64_t file_size, std::string token) {
    const ContentKeyTable::Place currentPlace{walkAt_.Files, walkAt_.Index};
    auto first = FirstOfSize(file_size, token);
    if (!first) co_return;
    auto firstFile = co_await ReopenFirstFile(*first);
    const auto& reopened = firstFile->StatusWhenMade();
    ContentHasher::Stamp firstNow{reopened.Size, reopened.ModifiedNanoseconds, reopened.ChangedNanoseconds};
    // Most keys are ready by the time the walk asks: taken without a coroutine of their own.
    std::uint64_t hash1 = 0;
    const ContentKeyTable::Place firstPlace{first->File.Files, first->File.Index};
    if (auto known = contentKeys_.KnownKey(*firstFile, firstPlace, file_size, firstNow))
        hash1 = *known;
    else
        hash1 = co_await contentKeys_.KeyOf(firstFile, firstPlace, file_size, firstNow);
    if (hash1 == 0) co_return;
    const auto currentNow = StatusNow(*current_file);
    std::uint64_t hash2 = 0;
    if (auto known = contentKeys_.KnownKey(*current_file, currentPlace, file_size, currentNow))
        hash2 = *known;
    else
        hash2 = co_await contentKeys_.KeyOf(current_file, currentPlace, file_size, currentNow);
    if (hash2 == 0) co_return;
    // The batch set keeps a path once: the first file's record is made only when missing.
    if (!FileSameContentModelsList.Contains(firstFile->Path())) {
        auto a = Record(*firstFile, first->Token(), file_size);
        a.Hash = hash1;
        FileSameContentModelsList.Add(std::move(a));
    }
    auto b = Record(*current_file, token, file_size);
    b.Hash = hash2;
    FileSameContentModelsList.Add(std::move(b));
}

} // namespace Velmora::Services
