/*
 * Runs a duplicate scan, over chosen folders or the user's library, from the first checks to the
 * start of the result list. Both kinds go through RunFilePass, which takes the busy flag and the
 * engine, clears the access list, runs the given query and then processes the files. AfterFilePass
 * tells failure, lost records and success apart, and on success passes both holds on to the
 * arrangement. storeFailuresAtScan_ links the pass with the progress handler, which stops the walk
 * when a record could not be stored.
 */
#include "ViewModels/ScanDuplicatesPageVM.h"

#include "Interfaces/IExcludeFolderContextService.h"
#include "Interfaces/IMessageDialogService.h"
#include "Platform/Async/Awaitables.h"
#include "Platform/Culture.h"
#include "Platform/Log.h"
#include "Platform/Mvvm/Messenger.h"
#include "Platform/Mvvm/ServiceCollection.h"
#include "Platform/Storage/FutureAccessList.h"
#include "Platform/Storage/StorageFolder.h"
#include "Platform/Storage/StorageItem.h"
#include "Services/UserLibraryScanComponentService.h"
#include "Shared/AppMessenger.h"
#include "Shared/Constants.h"
#include "Shared/PathText.h"
#include "Shared/Utility.h"
#include "Tamsel/FolderService.h"
#include "ViewModels/PageMessages.h"

#include <charconv>
#include <optional>
#include <functional>
#include <stdexcept>

namespace Velmora::ViewModels {

using Platform::FireAndForget;
using Platform::Task;
using Platform::Visibility;
namespace C = Shared::Constants;

namespace {

// A progress value in the culture's general number form ("33", "12,5").
std::string NumberText(double value) {
    char buffer[64];
    // to_chars ignores the locale and writes a point, which is then replaced: 12.5 becomes "12,5"
    // where the comma is the separator. The shortest form of a double fits well within 64
    // characters, so the result is not tested for an error.
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string text(buffer, result.ptr);
    if (auto dot = text.find('.'); dot != std::string::npos) text.replace(dot, 1, Platform::Culture::DecimalSeparator());
    return text;
}

// Held weakly, so remembering the newest page does not keep it alive. Create sets it and
// OwnsStoredRecords reads it.
std::weak_ptr<ScanDuplicatesPageVM>& NewestPage() {
    static std::weak_ptr<ScanDuplicatesPageVM> page;
    return page;
}

} // namespace

std::shared_ptr<ScanDuplicatesPageVM> ScanDuplicatesPageVM::Create() {
    auto vm = std::make_shared<ScanDuplicatesPageVM>(Token{});
    NewestPage() = vm;
    // Follows the construction because weak_from_this gives an empty pointer until the shared_ptr
    // exists; commands made in the constructor would have no page to call.
    vm->CreateCommands();
    vm->SetIsFolderViewEnabled(true);
    std::weak_ptr<ScanDuplicatesPageVM> weak = vm;
    vm->progress = std::make_shared<Platform::Progress<double>>([weak](double value) {
        if (auto self = weak.lock()) self->Progress_ProgressChanged(value);
    });
    vm->iprogress = vm->progress;
    return vm;
}

// Making a page empties the stored file records, so a page made earlier no longer has its own
// records there; OwnsStoredRecords reports this.
ScanDuplicatesPageVM::ScanDuplicatesPageVM(Token) {
    auto files = Platform::Ioc::Default().GetRequiredService<Interfaces::IFileStorageContextService>();
    files->MigrateDB();
    files->CleanFileContents();
    ExcludedFolders = Platform::Ioc::Default().GetRequiredService<Interfaces::IExcludeFolderContextService>()->GetExcludedFolders();
    SetFolderList(std::make_shared<Shared::FolderModelList>());
}

void ScanDuplicatesPageVM::CreateCommands() {
    std::weak_ptr<ScanDuplicatesPageVM> weak = weak_from_this();
    AddFolderCommand = WeakCommand(weak, &ScanDuplicatesPageVM::AddFolder);
    ScanFoldersCommand = WeakCommand(weak, &ScanDuplicatesPageVM::ScanFolders);
    DeleteDuplicatesCommand = WeakCommand(weak, &ScanDuplicatesPageVM::DeleteDuplicates);
    BackupCommand = WeakCommand(weak, &ScanDuplicatesPageVM::BackupFiles);
    ClearAllCommand = WeakCommand(weak, &ScanDuplicatesPageVM::ClearScanResults);
    SortCommand = WeakCommandOf<std::string>(weak, &ScanDuplicatesPageVM::SortDuplicateGroups);
    SelectionCommand = WeakCommandOf<std::string>(weak, &ScanDuplicatesPageVM::SelectOrUnselectFiles);
    SaveResultsCommand = WeakCommand(weak, &ScanDuplicatesPageVM::SaveDuplicateResults);
    LoadResultsCommand = WeakCommand(weak, &ScanDuplicatesPageVM::LoadDuplicateResults);
}

// Stays false for an older page even after the newest one is gone: the pointer then locks to null,
// not to its predecessor.
bool ScanDuplicatesPageVM::OwnsStoredRecords() const { return NewestPage().lock().get() == this; }

// Decided by the component's dynamic type; with no component set the cast gives null and the
// answer is false.
bool ScanDuplicatesPageVM::IsUserLibraryScan() const {
    return dynamic_cast<const Services::UserLibraryScanComponentService*>(ScanComponentService.get()) != nullptr;
}

// ---- Chosen folders -------------------------------------------------------------------

FireAndForget ScanDuplicatesPageVM::AddFolder() {
    auto self = shared_from_this();
    auto folder = co_await Tamsel::FolderService::GetSingleFolderAsync(
        Shared::Utility::GetResourceString(Shared::Constants::PICK_FOLDER_TO_SCAN_TEXT));
    co_await ProcessFolder(std::move(folder));
}

Task<void> ScanDuplicatesPageVM::ProcessFolder(StorageFolderPtr folder) {
    auto self = shared_from_this();
    if (!IsFolderProper(folder)) co_return;
    // The comparison is exact and covers the folder itself: with /data/a excluded, /data/a is
    // refused but /data/a/b is added. An excluded entry without a path matches nothing.
    for (const auto& excluded : ExcludedFolders) {
        if (excluded.ExcludeFolderPath && *excluded.ExcludeFolderPath == folder->Path()) {
            co_await PageMessages::Dialogs()->ShowExcludedFolderAddedDialog();
            co_return;
        }
    }
    auto model = NewFolderModel(folder, weak_from_this());
    model->ViewFolderCommand = WeakCommandOf<std::any>(weak_from_this(), &ScanDuplicatesPageVM::ViewFolder);
    FolderList()->Add(model);
    Platform::Log::Information("Added folder: " + Platform::Log::Escaped(model->FolderPath));
}

FireAndForget ScanDuplicatesPageVM::ViewFolder(std::any parameter) {
    auto self = shared_from_this();
    const auto* model = std::any_cast<std::shared_ptr<Models::FolderModel>>(&parameter);
    if (!model || !*model) co_return;
    auto folder = (*model)->Folder;
    std::string failure;
    try {
        // A missing folder takes the same route as a failed launch: its message is logged and the
        // handler ends normally.
        if (!folder) throw std::invalid_argument("The folder is not available.");
        co_await Tamsel::FolderService::LaunchFolderInExplorer(folder);
    } catch (const std::exception& e) {
        failure = e.what();
    }
    if (!failure.empty()) Platform::Log::Error("Error viewing folder: " + Platform::Log::Escaped(failure));
}

// The folder-access list is a file replaced on the disk at each change (a rename, which can
// wait tens of milliseconds for a busy disk): the tokens are made on a worker, set here.
Task<void> ScanDuplicatesPageVM::GenerateFolderTokens() {
    auto self = shared_from_this();
    // The two lists share their indexes: a model without a folder is left out of both, so made[i]
    // belongs to models[i]. The worker gets the folders alone, and the shared pointers in models
    // stay valid if the list changes during the wait.
    std::vector<std::shared_ptr<Models::FolderModel>> models;
    std::vector<std::shared_ptr<Platform::Storage::StorageFolder>> folders;
    for (const auto& model : *FolderList()) {
        if (!model->Folder) continue;
        models.push_back(model);
        folders.push_back(model->Folder);
    }
    auto add = [folders = std::move(folders)] {
        std::vector<std::pair<std::optional<std::string>, std::string>> made; // a token, or why not
        for (const auto& folder : folders) {
            // Caught per folder, so one refused folder leaves the others with their tokens.
            try {
                made.emplace_back(Platform::Storage::StorageApplicationPermissions::FutureAccessList::Add(folder), "");
            } catch (const std::exception& e) {
                made.emplace_back(std::nullopt, e.what());
            }
        }
        return made;
    };
    const auto made = co_await Platform::RunOnWorker(std::move(add));
    for (std::size_t i = 0; i < models.size() && i < made.size(); ++i) {
        const auto& model = models[i];
        if (made[i].first) {
            model->FolderToken = *made[i].first;
            Platform::Log::Information("Refreshed token for folder: " + Platform::Log::Escaped(model->FolderPath));
        } else {
            Platform::Log::Error("Failed to refresh token for folder " + Platform::Log::Escaped(model->FolderPath) + ": " +
                                 Platform::Log::Escaped(made[i].second));
        }
    }
}

// ---- Scanning -------------------------------------------------------------------------

FireAndForget ScanDuplicatesPageVM::ScanFolders() {
    if (FolderList()->empty()) return {};
    // Both lambdas capture the bare page pointer. RunFilePass takes them by value and holds the
    // page, so they and their captures outlive the waits inside the query; taken by reference they
    // would be gone after the first wait.
    return RunFilePass([this] { FilterSelectedFolders(); },
                       [this]() -> Task<void> {
                           // The tokens are made inside the query because the access list is
                           // cleared before it runs. The models are copied afterwards, so the
                           // copies carry the new tokens.
                           auto tokens = GenerateFolderTokens();
                           co_await tokens;
                           std::vector<Models::FolderModel> chosen;
                           for (const auto& model : *FolderList())
                               if (!model->Exclude) chosen.push_back(*model);
                           co_await ScanService()->GetQueryListFromFolderModels(std::move(chosen));
                       });
}

FireAndForget ScanDuplicatesPageVM::CheckIsUserLibraryScan() {
    if (!IsUserLibraryScan()) return {};
    return RunFilePass([this] { FileStorageContextService()->CleanFileContents(); },
                       [this]() -> Task<void> { co_await ScanService()->CreateQueryOptionsForUserLibrary(); });
}

// The order matters. Both holds come first, so a refused pass leaves the folders and stored
// records alone. The start time and the failure count are taken before prepare and the walk, so
// that changes and lost records from then on are noticed. The access list is cleared before the
// query, which may fill it again.
FireAndForget ScanDuplicatesPageVM::RunFilePass(std::function<void()> prepare, std::function<Task<void>()> query) {
    auto self = shared_from_this();
    auto busy = TryEnterBusy();
    if (!busy) co_return;
    // Held until the arrangement has read this scan's records.
    auto engine = ScanService()->TryReserve();
    if (!engine) {
        auto refused = PageMessages::ShowScanRefused();
        co_await refused;
        co_return;
    }
    // On the file system's own clock, so a change made once the scan began is never stamped
    // before its start (a status changed since then marks a listed file as changed).
    const auto scanStarted = Platform::Storage::StatusClockStep();
    std::exception_ptr failure;
    storeFailuresAtScan_ = FileStorageContextService()->WriteFailureCount();
    try {
        prepare();
        SetIsFolderViewEnabled(false);
        SetIsAnalyzing(true);
        // The set-up empties the folder-access list: its file is replaced on a worker first,
        // so the set-up finds it empty and writes nothing on this thread.
        co_await Platform::RunOnWorker([] { Platform::Storage::StorageApplicationPermissions::FutureAccessList::Clear(); });
        ScanService()->Initialize(FileStorageContextService(), ScanComponentService);
        // The count of the files, before the walk reports anything, takes seconds on a large tree.
        ScanService()->ReportCountTo(iprogress);
        co_await query();
        SetIsAnalyzing(false);
        co_await ScanService()->ProcessFiles(iprogress);
    } catch (...) {
        // Kept and not rethrown here, so that AfterFilePass can restore the page first.
        failure = std::current_exception();
    }
    AfterFilePass(std::move(busy), std::move(engine), failure, scanStarted);
}

// Takes both holds by value: on failure they end with this call, on success they move on to
// ArrangeDuplicates, so another scan cannot replace the records before they are read.
void ScanDuplicatesPageVM::AfterFilePass(Busy busy, std::shared_ptr<void> engine, std::exception_ptr failure,
                                         Platform::DateTimeOffset scanStarted) {
    // Reset at once, so a progress report that arrives late does not stop the engine for a scan
    // already over. The copy is compared with the current count: 4 before and 6 after means that
    // records were lost during this pass.
    const auto failuresBefore = storeFailuresAtScan_;
    storeFailuresAtScan_.reset();
    if (failure) {
        RecoverFromFailure();
        std::rethrow_exception(failure);
    }
    // Records that could not be stored would make an incomplete list look complete.
    if (failuresBefore && FileStorageContextService()->WriteFailureCount() != *failuresBefore) {
        const auto reason = FileStorageContextService()->LastWriteFailureText();
        Platform::Log::Error("The scan was stopped: its results could not be stored. " + Platform::Log::Escaped(reason));
        // The partial records go too, so the store does not hold them as if the scan had finished.
        FileStorageContextService()->CleanFileContents();
        RecoverFromFailure();
        // Started without waiting, as this function is no coroutine; TellStoreFailure holds the
        // page and its own copy of the reason.
        Platform::Forget(TellStoreFailure(reason));
        return;
    }
    listMadeAt_ = scanStarted;
    loadedList_ = false;
    listedIdentities_.clear();
    // The arrangement runs to its first wait (the read of the records on a worker) before the
    // panels change, and holds the rows until its list is complete.
    Platform::Forget(ArrangeDuplicates(std::move(busy), std::move(engine)));
    SetFolderListVisibility(Visibility::Collapsed);
    SetProgressBarVisibility(Visibility::Collapsed);
    // Sort and Clear follow once the list is filled (ProcessDuplicates).
    SetSortButtonEnabled(false);
    SetClearButtonEnabled(false);
}

// Shared by both failure routes. It also undoes what an earlier successful scan left, the
// collapsed folder list and progress bar, so that folders can be chosen again.
void ScanDuplicatesPageVM::RecoverFromFailure() {
    SetIsAnalyzing(false);
    SetIsFolderViewEnabled(true);
    SetFolderListVisibility(Visibility::Visible);
    SetProgressBarVisibility(Visibility::Visible);
    SetSortButtonEnabled(false);
    SetClearButtonEnabled(false);
    PageMessages::SendScanState(false);
}

Task<void> ScanDuplicatesPageVM::TellStoreFailure(std::string reason) {
    auto self = shared_from_this();
    const std::vector<std::string> values{reason};
    auto title = Shared::Utility::GetResourceString(C::STORE_FAILED_TITLE_TEXT);
    auto text = Shared::Utility::FormatResourceString(C::STORE_FAILED_TEXT, values);
    co_await PageMessages::Dialogs()->ShowNoticeDialog(std::move(title), std::move(text));
}

void ScanDuplicatesPageVM::Progress_ProgressChanged(double value) {
    // A store that stopped taking the scan's records ends the walk; the pass then says why.
    if (storeFailuresAtScan_ && FileStorageContextService()->WriteFailureCount() != *storeFailuresAtScan_)
        ScanService()->Stop();
    SetScanProgress(value);
    // The walk reports once per file; one line per distinct value keeps the log readable.
    if (lastLoggedProgress_ && *lastLoggedProgress_ == value) return;
    // The comparison is with the last value alone: 33, 33, 34 gives two lines. While no value has
    // been logged yet, the first report passes.
    lastLoggedProgress_ = value;
    Platform::Log::Information("Progress: " + NumberText(ScanProgress()));
}

} // namespace Velmora::ViewModels
