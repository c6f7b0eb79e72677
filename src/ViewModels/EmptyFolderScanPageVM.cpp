#include "ViewModels/EmptyFolderScanPageVM.h"

#include "Interfaces/IMessageDialogService.h"
#include "Platform/Culture.h"
#include "Platform/Log.h"
#include "Platform/Mvvm/Messenger.h"
#include "Platform/Mvvm/ServiceCollection.h"
#include "Platform/Storage/FutureAccessList.h"
#include "Platform/Storage/StorageFolder.h"
#include "Shared/AppMessenger.h"
#include "Shared/Constants.h"
#include "Shared/PathText.h"
#include "Services/ScanFailure.h"
#include "Shared/Utility.h"
#include "ViewModels/PageMessages.h"
#include "Tamsel/FolderService.h"

#include <algorithm>
#include <stdexcept>

namespace Velmora::ViewModels {

using DataModel::Model::FolderContentModel;
using Models::FolderContentModelToDisplay;
using Models::FolderModel;
using Platform::FireAndForget;
using Platform::Storage::FutureAccessList;
using Platform::Storage::StorageFolder;

namespace {

// A command with one parameter of any type that runs the action while the view model lives.
template <typename Action>
std::shared_ptr<Platform::ICommand> WeakCommand(std::weak_ptr<EmptyFolderScanPageVM> weak, Action action) {
    return std::make_shared<Platform::RelayCommandOf<std::any>>([weak, action](std::any parameter) {
        if (auto self = weak.lock()) action(*self, std::move(parameter));
    });
}

std::shared_ptr<Interfaces::IFolderStorageContextService> Require(
    std::shared_ptr<Interfaces::IFolderStorageContextService> store) {
    if (!store) throw std::logic_error("The folder store is not registered.");
    return store;
}

} // namespace

class EmptyFolderScanPageVM::BusyScope {
public:
    explicit BusyScope(EmptyFolderScanPageVM& vm) : vm_(vm.busy_ ? nullptr : &vm) {
        if (vm_) vm_->busy_ = true;
    }
    ~BusyScope() {
        if (vm_) vm_->busy_ = false;
    }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;
    explicit operator bool() const { return vm_ != nullptr; }

private:
    EmptyFolderScanPageVM* vm_;
};

EmptyFolderScanPageVM::EmptyFolderScanPageVM(Token) {}

std::shared_ptr<EmptyFolderScanPageVM> EmptyFolderScanPageVM::Create() {
    auto vm = std::make_shared<EmptyFolderScanPageVM>(Token{});
    std::weak_ptr<EmptyFolderScanPageVM> weak = vm;
    // A new page starts with no stored empty folders.
    Require(vm->FolderStorageContextService())->CleanFolderContents();
    vm->SetFolderList(std::make_shared<Shared::FolderModelList>());
    auto command = [weak](void (*action)(EmptyFolderScanPageVM&)) {
        return std::make_shared<Platform::RelayCommand>([weak, action] {
            if (auto self = weak.lock()) action(*self);
        });
    };
    vm->AddFolderCommand = command([](EmptyFolderScanPageVM& self) { self.AddFolder(); });
    vm->ScanFoldersCommand = command([](EmptyFolderScanPageVM& self) { self.ScanFolders(); });
    vm->FolderViewCommand = vm->NewViewFolderCommand();
    vm->SortByNameCommand = command([](EmptyFolderScanPageVM& self) { self.SortFoldersByName(); });
    vm->SortByPathCommand = command([](EmptyFolderScanPageVM& self) { self.SortFoldersByPath(); });
    vm->ClearAllCommand = command([](EmptyFolderScanPageVM& self) { self.ClearScanData(); });
    vm->DeleteEmptyFoldersCommand = command([](EmptyFolderScanPageVM& self) { self.DeleteEmptyFolders(); });
    vm->SetIsFolderViewEnabled(true);
    vm->progress = std::make_shared<Platform::Progress<double>>([weak](double value) {
        if (auto self = weak.lock()) self->Progress_ProgressChanged(std::any(), value);
    });
    vm->iprogress = vm->progress;
    return vm;
}

std::shared_ptr<Platform::ICommand> EmptyFolderScanPageVM::NewViewFolderCommand() {
    return WeakCommand(weak_from_this(), [](EmptyFolderScanPageVM& self, std::any obj) { self.ViewFolder(std::move(obj)); });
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
    auto model = std::make_shared<FolderModel>();
    model->IsDeepScanEnabled = true;
    model->Folder = folder;
    model->FolderName = folder->Name();
    model->FolderPath = folder->Path();
    model->RemoveFolderCommand =
        WeakCommand(weak_from_this(), [](EmptyFolderScanPageVM& self, std::any obj) { self.RemoveFolder(obj); });
    FolderList()->Add(std::move(model));
}

bool EmptyFolderScanPageVM::IsFolderProper(const std::shared_ptr<StorageFolder>& folder) const {
    if (!folder) return false;
    const auto& chosen = FolderList()->Items();
    return std::none_of(chosen.begin(), chosen.end(),
                        [&](const auto& m) { return m->Folder && m->Folder->Path() == folder->Path(); });
}

void EmptyFolderScanPageVM::RemoveFolder(const std::any& obj) {
    if (const auto* model = std::any_cast<std::shared_ptr<FolderModel>>(&obj)) FolderList()->Remove(*model);
}

void EmptyFolderScanPageVM::FilterSelectedFolders() {
    const auto chosen = FolderList()->Items();
    // After a failed scan the list can be changed again; a mark left from that scan would keep
    // a folder out after the folder that held it was removed.
    for (const auto& model : chosen) model->Exclude = false;
    for (const auto& model : chosen) {
        std::optional<std::string> path = model->Folder ? model->Folder->Path() : model->FolderPath;
        // DirectoryName has no parent above the root, so the walk up always ends.
        while ((path = Shared::PathText::DirectoryName(*path))) {
            const bool listed = std::any_of(chosen.begin(), chosen.end(),
                                            [&](const auto& other) { return other->FolderPath == *path; });
            if (listed) {
                model->Exclude = true;
                break;
            }
        }
    }
}

FireAndForget EmptyFolderScanPageVM::ScanFolders() {
    auto self = shared_from_this();
    if (FolderList()->empty()) co_return;
    BusyScope busy(*this);
    if (!busy) co_return;
    // Held until this scan's records are read: two scans at once would share one walk.
    auto scanService = ScanService();
    auto engine = scanService ? scanService->TryReserve() : nullptr;
    if (scanService && !engine) {
        auto refused = PageMessages::ShowScanRefused();
        co_await refused;
        co_return;
    }
    FilterSelectedFolders();
    SetIsFolderViewEnabled(false);
    SetIsAnalyzing(true);
    std::exception_ptr failure;
    try {
        auto store = Require(FolderStorageContextService());
        auto scan = ScanService();
        if (!scan) throw std::logic_error("The scan service is not registered.");
        scan->InitializeForEmptyFolderScan(store);
        std::vector<std::shared_ptr<StorageFolder>> folders;
        for (const auto& model : FolderList()->Items())
            if (!model->Exclude) folders.push_back(model->Folder);
        co_await scan->GetAllFoldersDeep(std::move(folders));
        SetFolderContentModels(std::make_shared<Shared::FolderRowList>());
        ArrangeEmptyFolders(store->GetFolderContentModels());
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // The page stays usable: the folder list can be changed and the scan started again.
        SetIsAnalyzing(false);
        SetIsFolderViewEnabled(true);
        Platform::WeakReferenceMessenger::Default().Send(Shared::AppMessenger(false));
        std::rethrow_exception(failure);
    }
}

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
    Platform::WeakReferenceMessenger::Default().Send(Shared::AppMessenger(false));
}

void EmptyFolderScanPageVM::SortFoldersByName() { SortBy(true); }
void EmptyFolderScanPageVM::SortFoldersByPath() { SortBy(false); }

void EmptyFolderScanPageVM::SortBy(bool byName) {
    if (busy_) return;
    if (FolderContentModels()) FolderContentModels()->Clear();
    auto folders = Require(FolderStorageContextService())->GetFolderContentModels();
    std::stable_sort(folders.begin(), folders.end(), [byName](const FolderContentModel& a, const FolderContentModel& b) {
        const auto& x = byName ? a.Name : a.Path;
        const auto& y = byName ? b.Name : b.Path;
        return Platform::Culture::Compare(x.value_or(""), y.value_or("")) < 0;
    });
    ArrangeEmptyFolders(folders);
}

FireAndForget EmptyFolderScanPageVM::ClearScanData() {
    auto self = shared_from_this();
    BusyScope busy(*this);
    if (!busy) co_return;
    auto dialogs = Platform::Ioc::Default().GetService<Interfaces::IMessageDialogService>();
    if (!dialogs) throw std::logic_error("The message dialog service is not registered.");
    const auto answer = co_await dialogs->ShowNewScanSessionStartDialog();
    if (answer != Platform::ContentDialogResult::Primary) co_return;
    FolderList()->Clear();
    SetIsFolderViewEnabled(true);
    SetFolderListVisibility(Platform::Visibility::Visible);
    SetClearButtonEnabled(false);
    SetSortButtonEnabled(false);
    Require(FolderStorageContextService())->CleanFolderContents();
}

FireAndForget EmptyFolderScanPageVM::ViewFolder(std::any obj) {
    auto self = shared_from_this();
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
    BusyScope busy(*this);
    if (!busy) co_return;
    iprogress->Report(0);
    SetProgressBarVisibility(Platform::Visibility::Visible);
    auto rows = FolderContentModels();
    if (!rows) co_return;
    // The busy flag keeps sorts, clears and scans from changing the list meanwhile; the
    // walk still goes over its own copy and removes rows by identity.
    const auto snapshot = rows->Items();
    const auto total = static_cast<std::int32_t>(
        std::count_if(snapshot.begin(), snapshot.end(), [](const auto& row) { return row->IsChecked; }));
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
            if (!items.empty()) throw std::runtime_error("The folder is no longer empty.");
            co_await folder->DeleteAsync(Platform::Storage::StorageDeleteOption::Default);
            rows->Remove(row);
            Require(FolderStorageContextService())->RemoveFolderContents(path);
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
