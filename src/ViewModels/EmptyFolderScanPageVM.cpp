/*
 * Takes an empty-folder search from the chosen folders to the deletion of what was found. A scan
 * walks the folders into the store, and ArrangeEmptyFolders turns the stored records into header
 * and folder rows. Sorting reads the store again and rebuilds those rows, so a deleted folder has
 * to leave the store and the visible list together. The asynchronous handlers hold the page alive
 * through their waits, and scan, clear and delete take the busy flag first. FolderSerialCount
 * tells the two kinds of row apart: above 0 for a header, otherwise a folder.
 */
#include "ViewModels/EmptyFolderScanPageVM.h"

#include "Interfaces/IMessageDialogService.h"
#include "Platform/Culture.h"
#include "Platform/Log.h"
#include "Platform/Mvvm/Messenger.h"
#include "Platform/Mvvm/ServiceCollection.h"
#include "Platform/Storage/FutureAccessList.h"
#include "Platform/Storage/StorageFolder.h"
#include "Shared/Constants.h"
#include "Shared/PathText.h"
#include "Services/ScanFailure.h"
#include "Shared/Utility.h"
#include "ViewModels/PageMessages.h"
#include "Tamsel/FolderService.h"
#include "ViewModels/PageMessages.h"

#include <algorithm>
#include <stdexcept>

namespace Velmora::ViewModels {

using DataModel::Model::FolderContentModel;
using Models::FolderContentModelToDisplay;
using Models::FolderModel;
using Platform::FireAndForget;
using Platform::Storage::FutureAccessList;
using Platform::Storage::StorageFolder;

// Empty because weak_from_this yields nothing until a shared_ptr owns the object; the set-up that
// needs it is done in Create.
EmptyFolderScanPageVM::EmptyFolderScanPageVM(Token) {}

std::shared_ptr<EmptyFolderScanPageVM> EmptyFolderScanPageVM::Create() {
    auto vm = std::make_shared<EmptyFolderScanPageVM>(Token{});
    std::weak_ptr<EmptyFolderScanPageVM> weak = vm;
    // A new page starts with no stored empty folders.
    vm->FolderStorageContextService()->CleanFolderContents();
    vm->SetFolderList(std::make_shared<Shared::FolderModelList>());
    vm->AddFolderCommand = WeakCommand(weak, &EmptyFolderScanPageVM::AddFolder);
    vm->ScanFoldersCommand = WeakCommand(weak, &EmptyFolderScanPageVM::ScanFolders);
    vm->FolderViewCommand = vm->NewViewFolderCommand();
    vm->SortByNameCommand = WeakCommand(weak, &EmptyFolderScanPageVM::SortFoldersByName);
    vm->SortByPathCommand = WeakCommand(weak, &EmptyFolderScanPageVM::SortFoldersByPath);
    vm->ClearAllCommand = WeakCommand(weak, &EmptyFolderScanPageVM::ClearScanData);
    vm->DeleteEmptyFoldersCommand = WeakCommand(weak, &EmptyFolderScanPageVM::DeleteEmptyFolders);
    vm->SetIsFolderViewEnabled(true);
    // The page owns this progress object, so the callback holds the page weakly; a strong pointer
    // would form a cycle and keep both alive. A report that arrives after the page is gone is
    // dropped.
    vm->progress = std::make_shared<Platform::Progress<double>>([weak](double value) {
        if (auto self = weak.lock()) self->Progress_ProgressChanged(std::any(), value);
    });
    vm->iprogress = vm->progress;
    return vm;
}

std::shared_ptr<Platform::ICommand> EmptyFolderScanPageVM::NewViewFolderCommand() {
    return WeakCommandOf<std::any>(weak_from_this(), &EmptyFolderScanPageVM::ViewFolder);
}

void EmptyFolderScanPageVM::Progress_ProgressChanged(const std::any&, double e) { SetScanProgress(e); }

FireAndForget EmptyFolderScanPageVM::AddFolder() {
    auto self = shared_from_this();
    auto folder = co_await Tamsel::FolderService::GetSingleFolderAsync(
        Shared::Utility::GetResourceString(Shared::Constants::PICK_FOLDER_TO_SCAN_TEXT));
    ProcessFolder(std::move(folder));
}

void EmptyFolderScanPageVM::ProcessFolder(std::shared_ptr<StorageFolder> folder) {
    if (!IsFolderProper(folder)) return;
    auto model = NewFolderModel(folder, weak_from_this());
    model->IsDeepScanEnabled = true;
    FolderList()->Add(std::move(model));
}

FireAndForget EmptyFolderScanPageVM::ScanFolders() {
    auto self = shared_from_this();
    if (FolderList()->empty()) co_return;
    auto busy = TryEnterBusy();
    if (!busy) co_return;
    // Held until this scan's records are read: two scans at once would share one walk.
    auto scanService = ScanService();
    auto engine = scanService ? scanService->TryReserve() : nullptr;
    if (scanService && !engine) {
        auto refused = PageMessages::ShowScanRefused();
        co_await refused;
        co_return;
    }
    // The page's folders and view are left alone up to this point, so a refused scan leaves them
    // as they were.
    FilterSelectedFolders();
    SetIsFolderViewEnabled(false);
    SetIsAnalyzing(true);
    std::exception_ptr failure;
    try {
        auto store = FolderStorageContextService();
        auto scan = Platform::Ioc::Default().GetRequiredService<Interfaces::IScanService>();
        scan->InitializeForEmptyFolderScan(store);
        std::vector<std::shared_ptr<StorageFolder>> folders;
        for (const auto& model : FolderList()->Items())
            if (!model->Exclude) folders.push_back(model->Folder);
        co_await scan->GetAllFoldersDeep(std::move(folders));
        // A fresh list is installed once the walk has succeeded, so a failed walk leaves the
        // earlier rows in place and a new scan does not append to them.
        SetFolderContentModels(std::make_shared<Shared::FolderRowList>());
        ArrangeEmptyFolders(store->GetFolderContentModels());
    } catch (...) {
        failure = std::current_exception();
    }
    // On success ArrangeEmptyFolders ends the analysis state and sends the scan message itself, so
    // the failure path has to do both here.
    if (failure) {
        // The page stays usable: the folder list can be changed and the scan started again.
        SetIsAnalyzing(false);
        SetIsFolderViewEnabled(true);
        PageMessages::SendScanState(false);
        std::rethrow_exception(failure);
    }
}

// Appends two rows per record and hands them over in one AddRange. Two folders give header 1,
// folder, header 2, folder; n ends at 3, so the count shown is n - 1 = 2. The rows are added to
// whatever the list holds, so a caller installs a new list or clears the old one first. An empty
// input adds no rows and shows a count of 0.
void EmptyFolderScanPageVM::ArrangeEmptyFolders(const std::vector<FolderContentModel>& emptyFolders) {
    if (!FolderContentModels()) SetFolderContentModels(std::make_shared<Shared::FolderRowList>());
    std::vector<std::shared_ptr<FolderContentModelToDisplay>> rows;
    rows.reserve(emptyFolders.size() * 2);
    std::int32_t n = 1;
    for (const auto& folder : emptyFolders) {
        auto header = std::make_shared<FolderContentModelToDisplay>();
        header->FolderSerialCount = n;
        rows.push_back(std::move(header));
        auto row = std::make_shared<FolderContentModelToDisplay>();
        row->AccessKey = folder.AccessKey;
        row->Name = folder.Name;
        row->CreatedDate = folder.CreatedDate;
        row->Path = folder.Path;
        row->IsChecked = true;
        row->ViewFolderCommand = NewViewFolderCommand();
        rows.push_back(std::move(row));
        ++n;
    }
    FolderContentModels()->AddRange(std::move(rows));
    SetIsAnalyzing(false);
    SetFolderListVisibility(Platform::Visibility::Collapsed);
    SetTotalEmptyFoldersCount(Shared::Utility::EmptyFoldersFoundText(n - 1));
    SetSortButtonEnabled(true);
    SetClearButtonEnabled(true);
    PageMessages::SendScanState(false);
}

void EmptyFolderScanPageVM::SortFoldersByName() { SortBy(true); }
void EmptyFolderScanPageVM::SortFoldersByPath() { SortBy(false); }

// Sorts the stored records rather than the rows, which keeps each header next to its folder and
// numbers them from 1 again. The list is cleared first because ArrangeEmptyFolders appends. The
// rebuilt rows start checked, whatever the user had cleared.
void EmptyFolderScanPageVM::SortBy(bool byName) {
    if (IsBusy()) return;
    if (FolderContentModels()) FolderContentModels()->Clear();
    auto folders = FolderStorageContextService()->GetFolderContentModels();
    // Equal names keep the store's order, and a record without a name or path compares as an empty
    // text.
    std::stable_sort(folders.begin(), folders.end(), [byName](const FolderContentModel& a, const FolderContentModel& b) {
        const auto& x = byName ? a.Name : a.Path;
        const auto& y = byName ? b.Name : b.Path;
        return Platform::Culture::Compare(x.value_or(""), y.value_or("")) < 0;
    });
    ArrangeEmptyFolders(folders);
}

FireAndForget EmptyFolderScanPageVM::ClearScanData() {
    auto self = shared_from_this();
    auto busy = TryEnterBusy();
    if (!busy) co_return;
    auto dialogs = Platform::Ioc::Default().GetRequiredService<Interfaces::IMessageDialogService>();
    // The busy flag stays held while the question is open, so a scan or sort cannot start under
    // it; an answer other than the primary one changes nothing.
    const auto answer = co_await dialogs->ShowNewScanSessionStartDialog();
    if (answer != Platform::ContentDialogResult::Primary) co_return;
    FolderList()->Clear();
    SetIsFolderViewEnabled(true);
    SetFolderListVisibility(Platform::Visibility::Visible);
    SetClearButtonEnabled(false);
    SetSortButtonEnabled(false);
    FolderStorageContextService()->CleanFolderContents();
}

FireAndForget EmptyFolderScanPageVM::ViewFolder(std::any obj) {
    auto self = shared_from_this();
    // The pointer form of any_cast gives null for a parameter of another type instead of throwing.
    // Key and path are copied out before the first wait.
    const auto* row = std::any_cast<std::shared_ptr<FolderContentModelToDisplay>>(&obj);
    if (!row || !*row) co_return;
    const auto accessKey = (*row)->AccessKey.value_or("");
    const auto path = (*row)->Path.value_or("");
    auto chosen = co_await FutureAccessList::GetFolderAsync(accessKey);
    auto folder = co_await chosen->GetFolderAsync(StorageFolder::GetRelativePath(chosen->Path(), path));
    co_await Tamsel::FolderService::LaunchFolderInExplorer(std::move(folder));
}

FireAndForget EmptyFolderScanPageVM::DeleteEmptyFolders() {
    auto self = shared_from_this();
    auto busy = TryEnterBusy();
    if (!busy) co_return;
    iprogress->Report(0);
    SetProgressBarVisibility(Platform::Visibility::Visible);
    auto rows = FolderContentModels();
    if (!rows) co_return;
    // The busy flag keeps sorts, clears and scans from changing the list meanwhile; the
    // walk still goes over its own copy and removes rows by identity.
    const auto snapshot = rows->Items();
    // With no checked row total is 0, but then the loop skips each row without waiting and the
    // division by total is not reached.
    const auto total = static_cast<std::int32_t>(
        std::count_if(snapshot.begin(), snapshot.end(), [](const auto& row) { return row->IsChecked; }));
    // Counts the attempts, failed ones included. With three checked rows the integer division
    // reports 33, 66 and 100.
    std::int32_t i = 1;
    for (auto it = snapshot.rbegin(); it != snapshot.rend(); ++it) {
        const auto row = *it;
        if (!row->IsChecked) continue;
        const auto path = row->Path.value_or("");
        std::exception_ptr failure;
        try {
            auto chosen = co_await FutureAccessList::GetFolderAsync(row->AccessKey.value_or(""));
            auto folder = co_await chosen->GetFolderAsync(StorageFolder::GetRelativePath(chosen->Path(), path));
            // A folder that gained content since the scan would take it to the trash along.
            auto items = co_await folder->GetItemsAsync();
            // Thrown into the handler below, so this folder keeps its row and its record, and the
            // loop goes on with the next one.
            if (!items.empty()) throw std::runtime_error("The folder is no longer empty.");
            co_await folder->DeleteAsync(Platform::Storage::StorageDeleteOption::Default);
            rows->Remove(row);
            // Sorting refills the list from the store, so without this the deleted folder would
            // come back at the next sort.
            FolderStorageContextService()->RemoveFolderContents(path);
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            Platform::Log::Information("Tried to delete folder: " + Platform::Log::Escaped(path));
            Platform::Log::Error(Platform::Log::Escaped(Services::ScanFailure::From(failure).Message));
        }
        // A row checked after the count is deleted too; the progress still ends at 100.
        iprogress->Report(static_cast<double>(std::min(i, total) * 100 / total));
        ++i;
    }
    RemoveEmptyHeaders();
}

// Walks from the end so that removing a header does not shift the indexes still to visit. For
// header 1, folder, header 2, header 3, folder, header 2 goes because another header follows it,
// and the count becomes 2. The remaining headers keep their numbers 1 and 3 until a sort renumbers
// them.
void EmptyFolderScanPageVM::RemoveEmptyHeaders() {
    auto rows = FolderContentModels();
    if (!rows) return;
    std::int32_t folders = 0;
    for (std::size_t index = rows->Count(); index-- > 0;) {
        const auto& row = rows->Items()[index];
        if (row->FolderSerialCount <= 0) {
            ++folders;
            continue;
        }
        const bool hasFolder = index + 1 < rows->Count() && rows->Items()[index + 1]->FolderSerialCount <= 0;
        if (!hasFolder) rows->RemoveAt(index);
    }
    SetTotalEmptyFoldersCount(Shared::Utility::EmptyFoldersFoundText(folders));
}

// Header rows alone do not count as results. The visibility test comes before the chosen folders,
// because a scan leaves those in their list and they would otherwise report a loss once the
// results are gone.
bool EmptyFolderScanPageVM::HasResultsToLose() const {
    const auto& rows = FolderContentModels();
    if (rows && std::any_of(rows->Items().begin(), rows->Items().end(), [](const auto& row) { return row->FolderSerialCount <= 0; }))
        return true;
    // Results shown with every folder deleted: nothing is left to lose.
    if (FolderListVisibility() == Platform::Visibility::Collapsed) return false;
    const auto& folders = FolderList();
    return folders && folders->Count() > 0;
}

} // namespace Velmora::ViewModels
