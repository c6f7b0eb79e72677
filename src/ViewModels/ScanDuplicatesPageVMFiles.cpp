// Acting on the listed files: deleting, backing up, opening a file and its folder.
#include "ViewModels/ScanDuplicatesPageVM.h"

#include "Platform/Async/Awaitables.h"
#include "Platform/Launcher.h"
#include "Platform/Log.h"
#include "Platform/Storage/FutureAccessList.h"
#include "Platform/Storage/StorageErrors.h"
#include "Platform/Storage/StorageFile.h"
#include "Platform/Storage/StorageFolder.h"
#include "Shared/Constants.h"
#include "Shared/CoreAppSettings.h"
#include "Shared/HashMix.h"
#include "Shared/PathText.h"
#include "Shared/Utility.h"
#include "Tamsel/FileService.h"
#include "Tamsel/FolderService.h"
#include "ViewModels/PageMessages.h"

#include <algorithm>
#include <atomic>
#include <deque>
#include <optional>
#include <stdexcept>
#include <thread>
#include <unordered_map>
#include <unordered_set>

namespace Velmora::ViewModels {

using DataModel::Model::SettingsModel;
using Platform::ContentDialogResult;
using Platform::FireAndForget;
using Platform::Task;
using Platform::Storage::StorageDeleteOption;
using Platform::Storage::StorageFolder;
namespace C = Shared::Constants;

namespace {

// The failed files of a deletion or backup: each is logged as it fails, the first one and
// the count are what the user is told.
struct FailureTally {
    int Count = 0;
    std::string First;
    void Add(const std::string& attempt, const std::optional<std::string>& path, const std::exception_ptr& error) {
        const auto message = PageMessages::MessageOf(error);
        Platform::Log::Information(attempt + Platform::Log::Escaped(path.value_or(std::string())));
        Platform::Log::Error(Platform::Log::Escaped(message));
        if (Count++ == 0) First = path.value_or(std::string()) + ": " + message;
    }
    std::exception_ptr Summary(int total, const std::string& verb) const {
        return std::make_exception_ptr(std::runtime_error(std::to_string(Count) + " of " + std::to_string(total) +
                                                          " checked files could not be " + verb + ". " + First));
    }
};

bool IsCheckedFile(const ScanDuplicatesPageVM::Row& row) { return row->DuplicateSetCount == 0 && row->FileChecked(); }

// No program took the file or folder (what): logged, and the user is told which one.
Task<void> ShowNoProgram(std::string what, std::string contentKey, std::string refused) {
    Platform::Log::Error("No program could open the " + what + ": " + Platform::Log::Escaped(refused));
    auto title = Shared::Utility::GetResourceString(C::CANNOT_OPEN_TITLE_TEXT);
    auto content = Shared::Utility::FormatResourceString(contentKey, {refused});
    co_await PageMessages::Dialogs()->ShowNoticeDialog(std::move(title), std::move(content));
}

} // namespace

Task<ScanDuplicatesPageVM::StorageFilePtr> ScanDuplicatesPageVM::ReopenFile(Row row) {
    const auto path = row->Path();
    if (!row->AccessKey || row->AccessKey->empty() || !path || path->empty())
        throw Platform::Storage::NotFoundException("The row has no folder access key or no path.");
    auto folder = co_await AccessFolderOf(row);
    // The folder refuses a relative path that leads out of it; there is no full-path route.
    const auto relative = StorageFolder::GetRelativePath(folder->Path(), *path);
    co_return co_await folder->GetFileAsync(relative);
}

Task<ScanDuplicatesPageVM::StorageFolderPtr> ScanDuplicatesPageVM::AccessFolderOf(Row row) {
    using FutureAccessList = Platform::Storage::StorageApplicationPermissions::FutureAccessList;
    const auto token = row->AccessKey.value_or(std::string());
    // Every scan set-up empties the access list, so a results file saved before the last
    // scan names folders that are no longer reachable.
    if (!FutureAccessList::ContainsItem(token))
        throw std::runtime_error(Shared::Utility::GetResourceString(C::STALE_RESULTS_TEXT));
    co_return co_await FutureAccessList::GetFolderAsync(token);
}

void ScanDuplicatesPageVM::CheckUnchanged(const Row& row, const StorageFilePtr& file) const {
    const auto& now = file->StatusWhenMade();
    const auto changed = [] { return std::runtime_error(Shared::Utility::GetResourceString(C::FILE_CHANGED_SINCE_LIST_TEXT)); };
    if (now.Size != row->FileSize) throw changed();
    if (!loadedList_) {
        if (!listedIdentities_.IsListed(row->Path().value_or(std::string()), now.Size, now.Device, now.Inode,
                                        now.ModifiedNanoseconds, now.ChangedNanoseconds))
            throw changed();
        return;
    }
    // A results file keeps no identity: a file changed since the file was saved may no
    // longer be a copy. Told by the status-change time, which a program cannot set back as
    // it can the modification time; a change stamped in the saved time's own tick counts.
    const std::int64_t listMadeNs = (listMadeAt_.UtcTicks() - Platform::DateTimeOffset::UnixEpochTicks) * 100;
    if (now.ChangedNanoseconds >= listMadeNs) throw changed();
}

ScanDuplicatesPageVM::ListedIdentities ScanDuplicatesPageVM::ReadListedIdentities(const std::vector<std::vector<Row>>& rows,
                                                                                 std::int64_t scanStartedNs) {
    // A row's path is made from its shared parts on demand; the reading threads make their own.
    std::vector<const Row*> listed;
    for (const auto& part : rows)
        for (const auto& row : part)
            if (row->DuplicateSetCount == 0 && row->HasPath()) listed.push_back(&row);
    ListedIdentities read;
    read.Resize(listed.size());
    // Each status read is a system call, and on a cold drive a wait for the drive: a few
    // threads (at most half the processors) share them, each taking the next slice of files.
    constexpr std::size_t Slice = 256;
    std::atomic<std::size_t> next{0};
    const auto readSlices = [&] {
        for (std::size_t first; (first = next.fetch_add(Slice)) < listed.size();) {
            for (std::size_t i = first; i < std::min(first + Slice, listed.size()); ++i) {
                ListedIdentity identity;
                const auto path = *(*listed[i])->Path();
                try {
                    const auto status = Platform::Storage::ReadItemStatus(path);
                    // A status changed after the scan began may come from a change the walk did not see.
                    identity = {status.Size, status.Device, status.Inode, status.ModifiedNanoseconds,
                                status.ChangedNanoseconds, status.ChangedNanoseconds >= scanStartedNs};
                } catch (const std::exception&) {
                    identity.Stale = true; // gone already: nothing to compare with later
                }
                read.Set(i, path, identity);
            }
        }
    };
    const std::size_t helpers =
        std::min<std::size_t>({std::max(2u, std::thread::hardware_concurrency() / 2) - 1, 3, listed.size() / Slice});
    {
        std::vector<std::jthread> threads;
        threads.reserve(helpers);
        for (std::size_t i = 0; i < helpers; ++i) threads.emplace_back(readSlices);
        readSlices();
    }
    read.Seal();
    return read;
}

void ScanDuplicatesPageVM::ListedIdentities::Seal() {
    std::erase_if(byPath_, [](const Kept& kept) { return kept.Status == StaleMark; });
    std::sort(byPath_.begin(), byPath_.end(), [](const Kept& a, const Kept& b) { return a.PathHash < b.PathHash; });
    if (byPath_.capacity() - byPath_.size() > byPath_.size() / 8) byPath_.shrink_to_fit();
}

std::uint64_t ScanDuplicatesPageVM::ListedIdentities::StatusHash(std::uint64_t size, std::uint64_t device,
                                                                 std::uint64_t inode, std::int64_t modifiedNs,
                                                                 std::int64_t changedNs) {
    // Each field is mixed into the whole word before the next is added, so fields that
    // trade values (a size and an inode swapped) hash apart.
    std::uint64_t h = 0x9e3779b97f4a7c15ULL;
    for (const auto field : {size, device, inode, static_cast<std::uint64_t>(modifiedNs), static_cast<std::uint64_t>(changedNs)})
        h = Shared::MixBits(h ^ field) + 0x9e3779b97f4a7c15ULL;
    return h | 1;
}

bool ScanDuplicatesPageVM::ListedIdentities::IsListed(const std::string& path, std::uint64_t size, std::uint64_t device,
                                                      std::uint64_t inode, std::int64_t modifiedNs,
                                                      std::int64_t changedNs) const {
    const auto hash = std::hash<std::string>()(path);
    const auto status = StatusHash(size, device, inode, modifiedNs, changedNs);
    auto it = std::lower_bound(byPath_.begin(), byPath_.end(), hash, [](const Kept& e, std::size_t h) { return e.PathHash < h; });
    for (; it != byPath_.end() && it->PathHash == hash; ++it)
        if (it->Status == status) return true;
    return false;
}

// ---- Deleting -------------------------------------------------------------------------

namespace {

// The rows of each set: the file rows between one header and the next. File rows before
// the first header (only a results file can have them) form a set of their own.
std::unordered_map<const Models::FileContentModelToDisplay*, std::vector<ScanDuplicatesPageVM::Row>>
SetsOf(const Shared::FileRowList& rows, std::unordered_map<const Models::FileContentModelToDisplay*,
                                                            const Models::FileContentModelToDisplay*>& setOfRow) {
    std::unordered_map<const Models::FileContentModelToDisplay*, std::vector<ScanDuplicatesPageVM::Row>> sets;
    const Models::FileContentModelToDisplay* header = nullptr;
    for (const auto& row : rows) {
        if (row->DuplicateSetCount > 0) {
            header = row.get();
            sets[header];
        } else if (row->DuplicateSetCount == 0) {
            sets[header].push_back(row);
            setOfRow[row.get()] = header;
        }
    }
    return sets;
}

// The headers of the sets whose every file row is checked.
std::vector<const Models::FileContentModelToDisplay*> WholeSetsChecked(const Shared::FileRowList& rows) {
    std::unordered_map<const Models::FileContentModelToDisplay*, const Models::FileContentModelToDisplay*> setOfRow;
    std::vector<const Models::FileContentModelToDisplay*> whole;
    for (const auto& [header, members] : SetsOf(rows, setOfRow)) {
        if (!members.empty() && std::all_of(members.begin(), members.end(), [](const auto& m) { return m->FileChecked(); }))
            whole.push_back(header);
    }
    return whole;
}

} // namespace

FireAndForget ScanDuplicatesPageVM::DeleteDuplicates() {
    auto self = shared_from_this();
    auto busy = TryEnterBusy();
    if (!busy) co_return;
    std::int32_t checkedCount = 0;
    if (FileContentModels())
        for (const auto& row : *FileContentModels()) checkedCount += IsCheckedFile(row) ? 1 : 0;
    if (checkedCount == 0) {
        co_await PageMessages::Dialogs()->ShowSelectAFileDialog();
        co_return;
    }
    const auto settings = Settings();
    const bool permanent = settings.Deletion == SettingsModel::DeletionMode::Permanent;
    auto wholeSets = WholeSetsChecked(*FileContentModels());
    // Only the value that turns the prompt off skips it; a set that loses every copy is
    // always asked about.
    if (settings.DeletionPromptMode != SettingsModel::DeletionPrompt::Disable || !wholeSets.empty()) {
        const auto answer = co_await PageMessages::Dialogs()->ShowDeletionWarningDialog(
            checkedCount, permanent, static_cast<std::int32_t>(wholeSets.size()));
        if (answer != ContentDialogResult::Primary) co_return;
    }
    const auto mode = permanent ? StorageDeleteOption::PermanentDelete : StorageDeleteOption::Default;
    auto deletion = ProcessDeletion(mode, checkedCount, std::move(wholeSets));
    co_await deletion;
}

Task<bool> ScanDuplicatesPageVM::HasStandingCopy(const std::vector<Row>& members, StorageFilePtr file) const {
    auto self = shared_from_this();
    const auto id = file->FileId();
    for (const auto& member : members) {
        if (member->FileChecked()) continue; // checked members go in this run too
        try {
            auto other = co_await ReopenFile(member);
            // Read without following a last link: a link to the file is no copy of it.
            const auto own = Platform::Storage::ReadItemStatus(other->Path(), true);
            if (own.Device != other->StatusWhenMade().Device || own.Inode != other->StatusWhenMade().Inode) continue;
            if (other->FileId() == id) continue; // one file under two spellings
            if (listIsCopies_) CheckUnchanged(member, other);
            co_return true;
        } catch (const std::exception&) {
        }
    }
    co_return false;
}

Task<void> ScanDuplicatesPageVM::ProcessDeletion(StorageDeleteOption deletionMode, std::int32_t checkedFilesCount,
                                                 std::vector<const Models::FileContentModelToDisplay*> wholeSetsConfirmed) {
    auto self = shared_from_this();
    Platform::Log::Information("Deletion mode: " + Platform::Storage::ToString(deletionMode));
    PageMessages::SendScanState(true);
    iprogress->Report(0);
    SetProgressBarVisibility(Platform::Visibility::Visible);

    auto rows = FileContentModels();
    std::unordered_map<const Models::FileContentModelToDisplay*, const Models::FileContentModelToDisplay*> setOfRow;
    const auto sets = rows ? SetsOf(*rows, setOfRow) : decltype(SetsOf(*rows, setOfRow)) {};
    const std::unordered_set<const Models::FileContentModelToDisplay*> whole(wholeSetsConfirmed.begin(),
                                                                            wholeSetsConfirmed.end());
    // The records of deleted files go in batches: one transaction per batch, not per file.
    constexpr std::size_t RemovalBatch = 256;
    std::vector<std::string> removals;
    const auto flushRemovals = [&] {
        if (removals.empty()) return;
        FileStorageContextService()->RemoveFileContentsOfPaths(removals);
        removals.clear();
    };
    const auto removeRow = [&](std::size_t index, const Row& row) {
        if (index < rows->size() && (*rows)[index] == row) rows->RemoveAt(index);
        else rows->Remove(row);
    };

    FailureTally failures;
    std::int32_t deleted = 0;
    std::int32_t visited = 1;
    // Each file is checked on its own and goes to the trash (or is erased) on its own, with
    // its own flush to disk; a few such moves run at once so the drive can write their
    // journal together. They finish, and are counted, in the order they were started.
    constexpr std::size_t InFlight = 8;
    struct Pending {
        std::size_t Index;
        Row Item;
        StorageFilePtr File;
        std::optional<Task<void>> Deletion;
        std::exception_ptr Failure;
        bool Gone = false;
    };
    std::deque<Pending> pending;
    const auto finish = [&](Pending& done) {
        if (done.Failure) {
            // The file and its record stay, and so does its checked row.
            failures.Add("Tried to delete file: ", done.Item->Path(), done.Failure);
        } else {
            const auto path = done.Item->Path().value_or(std::string());
            if (done.Gone) Platform::Log::Information("File no longer exists, removed from the list: " + Platform::Log::Escaped(path));
            else ++deleted;
            removals.push_back(path);
            if (removals.size() >= RemovalBatch) flushRemovals();
            removeRow(done.Index, done.Item);
        }
        // A row checked after the count is deleted too; the progress still ends at 100.
        const std::int64_t done100 = std::min(visited, checkedFilesCount);
        iprogress->Report(static_cast<double>(done100 * 100 / checkedFilesCount));
        ++visited;
    };
    for (std::size_t index = rows ? rows->size() : 0;;) {
        const bool more = index-- > 0;
        if (more) {
            if (index >= rows->size()) continue;
            auto row = (*rows)[index];
            if (!IsCheckedFile(row)) continue;
            Pending next {index, row, nullptr, std::nullopt, nullptr, false};
            try {
                auto folder = co_await AccessFolderOf(row);
                try {
                    next.File = co_await folder->GetFileAsync(StorageFolder::GetRelativePath(folder->Path(), row->Path().value_or("")));
                } catch (const Platform::Storage::NotFoundException&) {
                    next.Gone = true;
                }
                if (next.File) {
                    CheckUnchanged(row, next.File);
                    const auto set = setOfRow.find(row.get());
                    const auto header = set == setOfRow.end() ? nullptr : set->second;
                    if (!whole.contains(header)) {
                        const auto members = sets.find(header);
                        bool kept = false;
                        if (members != sets.end()) {
                            auto check = HasStandingCopy(members->second, next.File);
                            kept = co_await check;
                        }
                        if (!kept) throw std::runtime_error(Shared::Utility::GetResourceString(C::NO_OTHER_COPY_LEFT_TEXT));
                    }
                    next.Deletion.emplace(next.File->DeleteAsync(deletionMode));
                }
            } catch (...) {
                next.Failure = std::current_exception();
            }
            pending.push_back(std::move(next));
        }
        // Finish the oldest while too many run, and all of them at the end.
        while (!pending.empty() && (pending.size() >= InFlight || !more)) {
            auto& oldest = pending.front();
            if (oldest.Deletion) {
                try {
                    auto deletion = std::move(*oldest.Deletion);
                    co_await deletion;
                } catch (...) {
                    oldest.Failure = std::current_exception();
                }
            }
            finish(oldest);
            pending.pop_front();
        }
        if (!more) break;
    }
    flushRemovals();
    RemoveEmptySetHeaders();
    SetTotalDuplicatesSize(CheckedSize());
    PageMessages::SendScanState(false);
    if (failures.Count == 0) {
        auto rate = RateApp(deleted);
        co_await rate;
    } else {
        const auto summary = failures.Summary(std::max(checkedFilesCount, visited - 1), "deleted");
        co_await PageMessages::Dialogs()->ShowExceptionRaisedDialog("Some files could not be deleted.", summary);
    }
    if (!HasFileRow() && !IsUserLibraryScan()) ClearContents();
}

void ScanDuplicatesPageVM::RemoveEmptySetHeaders() {
    auto rows = FileContentModels();
    if (!rows) return;
    bool removed = false;
    for (std::size_t index = rows->size(); index-- > 0;) {
        const bool header = (*rows)[index]->DuplicateSetCount > 0;
        const bool followedByFile = index + 1 < rows->size() && (*rows)[index + 1]->DuplicateSetCount == 0;
        if (header && !followedByFile) {
            rows->RemoveAt(index);
            removed = true;
        }
    }
    if (!removed) return;
    std::int32_t sets = 0;
    for (const auto& row : *rows) sets += row->DuplicateSetCount > 0 ? 1 : 0;
    UpdateDuplicateSummary(sets);
}

Task<void> ScanDuplicatesPageVM::RateApp(std::int32_t deletedCount) {
    try {
        if (!Platform::Launcher::IsAbsoluteUri(Shared::Constants::APP_REVIEW_LINK())) {
            // Without a review address there is nothing to rate: the count alone is told.
            co_await PageMessages::Dialogs()->ShowFilesDeletedCountDialog(deletedCount);
        } else if (!Shared::CoreAppSettings::UserRated()) {
            const auto answer = co_await PageMessages::Dialogs()->ShowFilesDeletedDialog();
            if (answer == ContentDialogResult::Primary) co_await PageMessages::Dialogs()->ShowRatingDialog();
        }
    } catch (const std::exception& e) {
        Platform::Log::Error(Platform::Log::Escaped(e.what()));
    }
}

// ---- Backing up -----------------------------------------------------------------------

FireAndForget ScanDuplicatesPageVM::BackupFiles() {
    auto self = shared_from_this();
    auto busy = TryEnterBusy();
    if (!busy) co_return;
    std::vector<Row> checked;
    if (FileContentModels())
        for (const auto& row : *FileContentModels())
            if (IsCheckedFile(row)) checked.push_back(row);
    if (checked.empty()) {
        co_await PageMessages::Dialogs()->ShowSelectAFileDialog();
        co_return;
    }
    auto folder = co_await Tamsel::FolderService::GetSingleFolderAsync(
        Shared::Utility::GetResourceString(Shared::Constants::PICK_BACKUP_FOLDER_TEXT));
    if (!folder) co_return;
    PageMessages::SendScanState(true);
    iprogress->Report(0);
    SetProgressBarVisibility(Platform::Visibility::Visible);
    const auto count = static_cast<std::int32_t>(checked.size());
    FailureTally failures;
    std::int32_t visited = 1;
    for (const auto& row : checked) {
        std::exception_ptr failure;
        try {
            auto file = co_await ReopenFile(row);
            co_await file->CopyAsync(folder, file->Name(), Platform::Storage::NameCollisionOption::GenerateUniqueName);
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) failures.Add("Tried to backup file: ", row->Path(), failure);
        iprogress->Report(static_cast<double>(std::int64_t{visited} * 100 / count));
        ++visited;
    }
    PageMessages::SendScanState(false);
    if (failures.Count == 0) {
        co_await PageMessages::Dialogs()->ShowFilesBackedupDialog();
    } else {
        const auto summary = failures.Summary(count, "backed up");
        co_await PageMessages::Dialogs()->ShowExceptionRaisedDialog("Some files could not be backed up.", summary);
    }
}

// ---- Opening --------------------------------------------------------------------------

FireAndForget ScanDuplicatesPageVM::ViewFile(std::any parameter) {
    auto self = shared_from_this();
    const auto* row = std::any_cast<Row>(&parameter);
    if (!row || !*row) co_return;
    std::exception_ptr failure;
    std::string refused;
    try {
        auto file = co_await ReopenFile(*row);
        const bool launched = co_await Platform::Launcher::LaunchFileAsync(file->Path());
        if (!launched) refused = file->Path();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!refused.empty()) co_await ShowNoProgram("file", C::NO_PROGRAM_FOR_FILE_TEXT, refused);
    if (!failure) co_return;
    try {
        std::rethrow_exception(failure);
    } catch (const Platform::Storage::NotFoundException& e) {
        Platform::Log::Error(std::string("File not found: ") + Platform::Log::Escaped(e.what()));
    } catch (...) {
        Platform::Log::Error(Platform::Log::Escaped(PageMessages::MessageOf(failure)));
    }
}

FireAndForget ScanDuplicatesPageVM::ViewFolderOfDuplicate(std::any parameter) {
    auto self = shared_from_this();
    const auto* row = std::any_cast<Row>(&parameter);
    if (!row || !*row) co_return;
    std::exception_ptr failure;
    std::string refused;
    try {
        // Through the access token like every row action: a path from a results file must not
        // open a folder outside the folders that were scanned.
        auto file = co_await ReopenFile(*row);
        const auto directory = Shared::PathText::DirectoryName(file->Path());
        if (!directory || directory->empty()) throw std::invalid_argument("The row's path has no folder: \"" + file->Path() + "\"");
        auto folder = co_await StorageFolder::GetFolderFromPathAsync(*directory);
        std::vector<std::string> select{file->Path()};
        const bool launched = co_await Platform::Launcher::LaunchFolderAsync(folder->Path(), std::move(select));
        if (!launched) refused = folder->Path();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!refused.empty()) co_await ShowNoProgram("folder", C::NO_PROGRAM_FOR_FOLDER_TEXT, refused);
    if (failure) Platform::Log::Error("Error viewing folder of duplicate: " + Platform::Log::Escaped(PageMessages::MessageOf(failure)));
}

} // namespace Velmora::ViewModels
