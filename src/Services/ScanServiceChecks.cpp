/*
 * Finds duplicates while a walk goes through files: the first file seen with a given size or name
 * key is only remembered, and each later match is paired with it in FileSameContentModelsList.
 * CheckAtOnce tries to finish a file without suspending, and answers false where the work needs
 * waiting, which the CheckFilesBy coroutines do. Both ways share FilesData, NSHashFilesData and
 * walkAt_, the walk's current position, so walkAt_ has to name the file being checked when a check
 * runs. The batch data in lookups_ (reopened first files, ready records, statuses) is a shortcut,
 * with a slower fallback when an entry is absent.
 */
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
using DataModel::Model::SettingsModel;

} // namespace

// Hash and NSHash are not set here; the pair methods fill in whichever one their criterion uses.
FileContentModel ScanService::Record(const Platform::Storage::StorageFile& file, const std::string& token, std::uint64_t size) {
    FileContentModel m;
    m.Name = file.Name();
    m.AccessKey = token;
    m.FileSize = size;
    m.Path = file.Path();
    m.CreatedDateStamp = file.DateCreated();
    m.CreatedDate = Platform::DateTimeText::ToDisplayText(m.CreatedDateStamp);
    return m;
}

// Uses the record prepared in the batch only if it belongs to this very file object, compared by
// address. The record is moved out and its slot reset, so it serves once; a further call for the
// same first file builds a new one through Record. Token and size come from the caller in both
// cases.
FileContentModel ScanService::FirstRecord(const FirstSeen& first, const Platform::Storage::StorageFile& firstFile,
                                          std::uint64_t size) {
    if (auto found = lookups_.FirstFiles.find(first.File);
        found != lookups_.FirstFiles.end() && found->second.File.get() == &firstFile && found->second.Record) {
        auto m = std::move(*found->second.Record);
        found->second.Record.reset();
        if (m.AccessKey != first.Token()) m.AccessKey = first.Token();
        m.FileSize = size;
        return m;
    }
    return Record(firstFile, first.Token(), size);
}

// Takes the record prepared for the walk's current position, once, or builds one. The batch covers
// a window of the file list: with Start 100 and 50 records, Index 120 uses slot 20, while Index
// 150 gives slot 50 and falls back to Record.
FileContentModel ScanService::CurrentRecord(const Platform::Storage::StorageFile& current, const std::string& token,
                                            std::uint64_t size) {
    auto& l = lookups_;
    // The lower bound is tested before the subtraction, so the slot number cannot come from an
    // index in front of the window.
    if (walkAt_.Files == l.Files && walkAt_.Index >= l.Start && walkAt_.Index - l.Start < l.Records.size())
        if (auto& made = l.Records[walkAt_.Index - l.Start]; made && made->Path == current.Path()) {
            auto m = std::move(*made);
            made.reset();
            if (m.AccessKey != token) m.AccessKey = token;
            m.FileSize = size;
            return m;
        }
    return Record(current, token, size);
}

std::string ScanService::WalkedFile::Path() const { return Files->PathAt(Index); }

// FirstSeen keeps the returned pointer instead of a copy of the token, so the elements of
// walkTokens_ must stay in place while it grows and live as long as the entries in FilesData and
// NSHashFilesData. The search runs backwards because the latest token is the likeliest match.
const std::string* ScanService::StableToken(const std::string& token) {
    // A walk takes one token per query; the current one is the last.
    for (auto it = walkTokens_.rbegin(); it != walkTokens_.rend(); ++it)
        if (*it == token) return &*it;
    return &walkTokens_.emplace_back(token);
}

// Null means the batch has no entry for this file, and the caller must open it itself. An error
// stored during the read-ahead is rethrown here, so it surfaces in the check that needs the file.
// The pointer leads into lookups_.FirstFiles and is valid only while that entry exists.
const ScanService::StorageFilePtr* ScanService::ReopenedAhead(const FirstSeen& first) const {
    auto found = lookups_.FirstFiles.find(first.File);
    if (found == lookups_.FirstFiles.end()) return nullptr;
    if (found->second.Error) std::rethrow_exception(found->second.Error);
    return &found->second.File;
}

Platform::Task<ScanService::StorageFilePtr> ScanService::ReopenFirstFile(const FirstSeen& first) {
    // Read ahead for the batch on a worker, as a rule.
    if (auto ahead = ReopenedAhead(first)) co_return *ahead;
    const auto path = first.Path();
    // The walk keeps the folder of every token it took; the stored list is the way back only
    // for a token the walk did not take.
    std::shared_ptr<Platform::Storage::StorageFolder> folder;
    if (auto kept = walkFolders_.find(first.Token()); kept != walkFolders_.end())
        folder = kept->second;
    else
        folder = co_await Platform::Storage::FutureAccessList::GetFolderAsync(first.Token());
    auto relative = Platform::Storage::StorageFolder::GetRelativePath(folder->Path(), path);
    // The worker takes the result only if the task has already completed; otherwise it returns
    // null and the file is requested again below with a proper wait, so the worker is never
    // blocked on it.
    auto work = [folder, relative] {
        auto task = folder->GetFileAsync(relative);
        return task.IsCompleted() ? task.Result() : nullptr;
    };
    auto file = co_await Platform::RunOnWorker(std::move(work));
    if (!file) file = co_await folder->GetFileAsync(relative);
    co_return file;
}

// Gives no value when the current position is outside the batch window. Unlike CurrentRecord it
// has no path to compare, so it relies entirely on walkAt_ still naming the file in question.
std::optional<ContentHasher::Stamp> ScanService::StatusNow() const {
    const auto& l = lookups_;
    if (walkAt_.Files != l.Files || walkAt_.Index < l.Start || walkAt_.Index - l.Start >= l.CurrentStatus.size())
        return std::nullopt;
    return l.CurrentStatus[walkAt_.Index - l.Start];
}

// An empty result means the size was new and the current position has just been stored as its
// first file, so there is nothing to pair yet. Calling it therefore changes state, and it must run
// while walkAt_ still names that file.
std::optional<ScanService::FirstSeen> ScanService::FirstOfSize(std::uint64_t file_size, const std::string& token) {
    if (auto it = FilesData.find(file_size); it != FilesData.end()) return it->second;
    FilesData.emplace(file_size, FirstSeen{StableToken(token), walkAt_});
    return std::nullopt;
}

void ScanService::AddPair(DataModel::Model::FileContentModel first, DataModel::Model::FileContentModel current) {
    FileSameContentModelsList.Add(std::move(first));
    FileSameContentModelsList.Add(std::move(current));
}

void ScanService::AddKeyedPair(const Platform::Storage::StorageFile& firstFile, const FirstSeen& first, std::uint64_t hash1,
                               const Platform::Storage::StorageFile& current, const std::string& token, std::uint64_t size,
                               std::uint64_t hash2) {
    // The batch set keeps a path once: the first file's record is made only when missing.
    if (!FileSameContentModelsList.Contains(firstFile.Path())) {
        auto a = FirstRecord(first, firstFile, size);
        a.Hash = hash1;
        FileSameContentModelsList.Add(std::move(a));
    }
    auto b = CurrentRecord(current, token, size);
    b.Hash = hash2;
    FileSameContentModelsList.Add(std::move(b));
}

// Unlike AddKeyedPair, this hands over a record for the first file with every match and does not
// ask whether the list already contains it.
void ScanService::AddNamedPair(const Platform::Storage::StorageFile& firstFile, const FirstSeen& first,
                               const Platform::Storage::StorageFile& current, const std::string& token, std::uint64_t size,
                               const std::string& key, bool byNameOnly) {
    // Under the name criterion the first file's size is its own.
    // The reopened file's status was read as it was reopened.
    std::uint64_t firstSize = byNameOnly ? firstFile.StatusWhenMade().Size : size;
    auto a = FirstRecord(first, firstFile, firstSize);
    auto b = CurrentRecord(current, token, size);
    // Both records get the same key text, built from the current file's name. Under the name
    // criterion NSHash is left as it was.
    if (!byNameOnly) {
        a.NSHash = key;
        b.NSHash = key;
    }
    AddPair(std::move(a), std::move(b));
}

// Returns true when the file is finished, whether or not a pair was added, and false when the
// caller has to run the matching coroutine. On false neither a new first file nor a pair has been
// stored here, so the coroutine can start from the beginning without counting the file twice.
bool ScanService::CheckAtOnce(const Platform::Storage::StorageFile& file, std::uint64_t size, const std::string& token,
                              SettingsModel::ScanAlgorithm algorithm, bool appearance) {
    using A = SettingsModel::ScanAlgorithm;
    switch (algorithm) {
    case A::SameAppearance:
        // An appearance comparison cannot be done here; without it this choice is handled just
        // like SameContent.
        if (appearance) return false;
        [[fallthrough]];
    case A::SameContent:
    case A::SameSize: {
        auto it = FilesData.find(size);
        if (it == FilesData.end()) {
            FilesData.emplace(size, FirstSeen{StableToken(token), walkAt_});
            return true;
        }
        const FirstSeen first = it->second;
        const auto* firstFile = ReopenedAhead(first);
        if (!firstFile) return false;
        if (algorithm == A::SameSize) {
            // The size stands in for the hash: two files of 4096 bytes both get Hash 4096.
            AddKeyedPair(**firstFile, first, size, file, token, size, size);
            return true;
        }
        const auto& reopened = (*firstFile)->StatusWhenMade();
        const auto hash1 = contentKeys_.KnownKey(**firstFile, ContentKeyTable::Place{first.File.Files, first.File.Index}, size,
                                                 ContentHasher::Stamp{reopened.Size, reopened.ModifiedNanoseconds,
                                                                      reopened.ChangedNanoseconds});
        if (!hash1) return false;
        // A key of 0 means no usable key: the file is finished without a pair. A missing key is
        // different, as it may still be computed by the coroutine.
        if (*hash1 == 0) return true;
        const auto hash2 = contentKeys_.KnownKey(file, ContentKeyTable::Place{walkAt_.Files, walkAt_.Index}, size, StatusNow());
        if (!hash2) return false;
        // The two keys are not compared here; each record carries its own, so files of equal size
        // but different content are added with different hashes.
        if (*hash2 != 0) AddKeyedPair(**firstFile, first, *hash1, file, token, size, *hash2);
        return true;
    }
    case A::SameName:
    case A::SameNameSize: {
        const bool byNameOnly = algorithm == A::SameName;
        const auto key = byNameOnly ? file.Name() : std::to_string(size) + file.Name();
        // Folding makes the lookup ignore case, so "Report.txt" and "report.TXT" share one entry.
        // The placeholder is filled in at once when the key is new.
        auto [held, added] = NSHashFilesData.TryEmplace(Shared::OrdinalIgnoreCaseComparer::Fold(key), FirstSeen{});
        if (added) {
            *held = FirstSeen{StableToken(token), walkAt_};
            return true;
        }
        const FirstSeen first = *held;
        const auto* firstFile = ReopenedAhead(first);
        if (!firstFile) return false;
        AddNamedPair(**firstFile, first, file, token, size, key, byNameOnly);
        return true;
    }
    default: return true;
    }
}

Platform::Task<void> ScanService::CheckFilesBySize(StorageFilePtr current_file, std::uint64_t file_size, std::string token) {
    auto first = FirstOfSize(file_size, token);
    if (!first) co_return;
    auto firstFile = co_await ReopenFirstFile(*first);
    AddKeyedPair(*firstFile, *first, file_size, *current_file, token, file_size, file_size);
}

Platform::Task<void> ScanService::CheckFilesByName(StorageFilePtr current_file, std::uint64_t file_size, std::string token) {
    return CheckFilesByNameKey(std::move(current_file), file_size, std::move(token), std::string(), true);
}

Platform::Task<void> ScanService::CheckFilesByNameSize(StorageFilePtr current_file, std::uint64_t file_size,
                                                       std::string token) {
    // The key is built in its own statement because current_file is moved from in the call. A file
    // "a.txt" of 120 bytes gives "120a.txt".
    auto key = std::to_string(file_size) + current_file->Name();
    return CheckFilesByNameKey(std::move(current_file), file_size, std::move(token), std::move(key), false);
}

Platform::Task<void> ScanService::CheckFilesByNameKey(StorageFilePtr current_file, std::uint64_t file_size, std::string token,
                                                      std::string key, bool byNameOnly) {
    if (byNameOnly) key = current_file->Name();
    auto [held, added] = NSHashFilesData.TryEmplace(Shared::OrdinalIgnoreCaseComparer::Fold(key), FirstSeen{});
    if (added) {
        *held = FirstSeen{StableToken(token), walkAt_};
        co_return;
    }
    // Copied before the first wait, so that later insertions into the table cannot affect the
    // entry in use.
    auto first = *held;
    auto firstFile = co_await ReopenFirstFile(first);
    AddNamedPair(*firstFile, first, *current_file, token, file_size, key, byNameOnly);
}

Platform::Task<void> ScanService::CheckFilesByContent(StorageFilePtr current_file, std::uint64_t file_size, std::string token) {
    // Taken before any suspension, so the key is looked up for the place where this check began.
    const ContentKeyTable::Place currentPlace{walkAt_.Files, walkAt_.Index};
    auto first = FirstOfSize(file_size, token);
    if (!first) co_return;
    auto firstFile = co_await ReopenFirstFile(*first);
    const auto& reopened = firstFile->StatusWhenMade();
    // The stamp comes from the status read at reopening, so the key request describes the first
    // file as it is now, not as the walk met it.
    ContentHasher::Stamp firstNow{reopened.Size, reopened.ModifiedNanoseconds, reopened.ChangedNanoseconds};
    // Most keys are ready by the time the walk asks: taken without a coroutine of their own.
    std::uint64_t hash1 = 0;
    const ContentKeyTable::Place firstPlace{first->File.Files, first->File.Index};
    if (auto known = contentKeys_.KnownKey(*firstFile, firstPlace, file_size, firstNow))
        hash1 = *known;
    else
        hash1 = co_await contentKeys_.KeyOf(firstFile, firstPlace, file_size, firstNow);
    if (hash1 == 0) co_return;
    // Read after the waits above, so the walk must not move on while this check is suspended.
    const auto currentNow = StatusNow();
    std::uint64_t hash2 = 0;
    if (auto known = contentKeys_.KnownKey(*current_file, currentPlace, file_size, currentNow))
        hash2 = *known;
    else
        hash2 = co_await contentKeys_.KeyOf(current_file, currentPlace, file_size, currentNow);
    if (hash2 == 0) co_return;
    AddKeyedPair(*firstFile, *first, hash1, *current_file, token, file_size, hash2);
}

} // namespace Velmora::Services
