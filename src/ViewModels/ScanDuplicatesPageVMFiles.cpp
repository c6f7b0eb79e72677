// Acting on the listed files: deleting, backing up, opening a file and its folder.
#include "ViewModels/ScanDuplicatesPageVM.h"

#include "Platform/Launcher.h"
#include "Platform/Log.h"
#include "Platform/Storage/FutureAccessList.h"
#include "Platform/Storage/StorageErrors.h"
#include "Platform/Storage/StorageFile.h"
#include "Platform/Storage/StorageFolder.h"
#include "Shared/Constants.h"
#include "Shared/CoreAppSettings.h"
#include "Shared/PathText.h"
#include "Shared/Utility.h"
#include "Tamsel/FileService.h"
#include "Tamsel/FolderService.h"
#include "ViewModels/PageMessages.h"

#include <stdexcept>
#include <unordered_map>

namespace Velmora::ViewModels {

using DataModel::Model::SettingsModel;
using Platform::ContentDialogResult;
using Platform::FireAndForget;
using Platform::Task;
using Platform::Storage::StorageDeleteOption;
using Platform::Storage::StorageFolder;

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

} // namespace

Task<ScanDuplicatesPageVM::StorageFilePtr> ScanDuplicatesPageVM::ReopenFile(Row row) {
    if (!row->AccessKey || row->AccessKey->empty() || !row->Path || row->Path->empty())
        throw Platform::Storage::NotFoundException("The row has no folder access key or no path.");
    auto folder = co_await Platform::Storage::StorageApplicationPermissions::FutureAccessList::GetFolderAsync(*row->AccessKey);
    // The folder refuses a relative path that leads out of it; there is no full-path route.
    const auto relative = StorageFolder::GetRelativePath(folder->Path(), *row->Path);
    co_return co_await folder->GetFileAsync(relative);
}

Task<void> ScanDuplicatesPageVM::CheckUnchanged(Row row, StorageFilePtr file) const {
    const auto properties = co_await file->GetBasicPropertiesAsync();
    if (properties.Size != row->FileSize)
        throw std::runtime_error("The file is now " + std::to_string(properties.Size) + " bytes, not the listed " +
                                 std::to_string(row->FileSize) + "; it may no longer be a copy, so it was kept.");
    if (properties.DateModified > listMadeAt_)
        throw std::runtime_error("The file was changed after the list was made; it may no longer be a copy, so it was kept.");
}

// ---- Deleting -------------------------------------------------------------------------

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
    if (Settings().DeletionPromptMode == SettingsModel::DeletionPrompt::Enable) {
        const auto answer = co_await PageMessages::Dialogs()->ShowDeletionWarningDialog();
        if (answer != ContentDialogResult::Primary) co_return;
    }
    const auto mode = Settings().Deletion == SettingsModel::DeletionMode::Permanent ? StorageDeleteOption::PermanentDelete
                                                                                      : StorageDeleteOption::Default;
    auto deletion = ProcessDeletion(mode, checkedCount);
    co_await deletion;
}

Task<void> ScanDuplicatesPageVM::ProcessDeletion(StorageDeleteOption deletionMode, std::int32_t checkedFilesCount) {
    auto self = shared_from_this();
    Platform::Log::Information("Deletion mode: " + Platform::Storage::ToString(deletionMode));
    PageMessages::SendScanState(true);
    iprogress->Report(0);
    SetProgressBarVisibility(Platform::Visibility::Visible);

    // The engine may record one path more than once; all of its records go with the file.
    std::unordered_map<std::string, int> recordsOfPath;
    for (const auto& record : FileStorageContextService()->GetFileContentModels())
        if (record.Path) ++recordsOfPath[*record.Path];

    auto rows = FileContentModels();
    FailureTally failures;
    std::int32_t visited = 1;
    for (std::size_t index = rows ? rows->size() : 0; index-- > 0;) {
        if (index >= rows->size()) continue;
        auto row = (*rows)[index];
        if (!IsCheckedFile(row)) continue;
        std::exception_ptr failure;
        try {
            auto file = co_await ReopenFile(row);
            co_await CheckUnchanged(row, file);
            co_await file->DeleteAsync(deletionMode);
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            // The file and its record stay, and so does its checked row.
            failures.Add("Tried to delete file: ", row->Path, failure);
        } else {
            const auto path = *row->Path;
            const int records = std::max(1, recordsOfPath[path]);
            for (int i = 0; i < records; ++i)
                if (!FileStorageContextService()->RemoveFileContents(path)) break;
            if (index < rows->size() && (*rows)[index] == row) rows->RemoveAt(index);
            else rows->Remove(row);
        }
        // A row checked after the count is deleted too; the progress still ends at 100.
        const std::int64_t done = std::min(visited, checkedFilesCount);
        iprogress->Report(static_cast<double>(done * 100 / checkedFilesCount));
        ++visited;
    }
    SetTotalDuplicatesSize(CheckedSize());
    PageMessages::SendScanState(false);
    if (failures.Count == 0) {
        auto rate = RateApp();
        co_await rate;
    } else {
        const auto summary = failures.Summary(std::max(checkedFilesCount, visited - 1), "deleted");
        co_await PageMessages::Dialogs()->ShowExceptionRaisedDialog("Some files could not be deleted.", summary);
    }
    if (!HasFileRow() && !IsUserLibraryScan()) ClearContents();
}

Task<void> ScanDuplicatesPageVM::RateApp() {
    try {
        // Without an absolute review address there is nothing to open, so nothing is asked.
        if (!Shared::CoreAppSettings::UserRated() && Platform::Launcher::IsAbsoluteUri(Shared::Constants::APP_REVIEW_LINK())) {
            const auto answer = co_await PageMessages::Dialogs()->ShowFilesDeletedDialog();
            if (answer == ContentDialogResult::Primary) co_await PageMessages::Dialogs()->ShowRatingDialog();
        }
    } catch (const std::exception& e) {
        Platform::Log::Error(e.what());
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
        if (failure) failures.Add("Tried to backup file: ", row->Path, failure);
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
    try {
        auto file = co_await ReopenFile(*row);
        Tamsel::FileService::LaunchFile(file);
    } catch (...) {
        failure = std::current_exception();
    }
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
    try {
        const auto path = (*row)->Path.value_or(std::string());
        const auto directory = Shared::PathText::DirectoryName(path);
        if (!directory || directory->empty()) throw std::invalid_argument("The row's path has no folder: \"" + path + "\"");
        auto file = co_await Platform::Storage::StorageFile::GetFileFromPathAsync(path);
        auto folder = co_await StorageFolder::GetFolderFromPathAsync(*directory);
        co_await Tamsel::FolderService::LaunchFolderAndSelectFileAsync(folder, file);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) Platform::Log::Error("Error viewing folder of duplicate: " + Platform::Log::Escaped(PageMessages::MessageOf(failure)));
}

} // namespace Velmora::ViewModels
