/*
 * Runs the settings page: it fills the option lists, edits the excluded folders and custom
 * extensions, saves and restores the settings, and copies the log. Create builds the object, wires
 * the page's commands to its methods and loads both lists from their services. Adding or removing
 * an entry changes the shown list and the store together. The commands that open a picker or
 * dialog are coroutines that hold a shared pointer to the page while suspended, whereas command
 * objects hold it weakly. Backup and restore move the same five values between the settings row
 * and a file, and restore checks them before storing.
 */
#include "ViewModels/SettingsPageVM.h"

#include "CustomControls/CustomExtensionAddDialog.h"
#include "Interfaces/ICustomExtensionContextService.h"
#include "Interfaces/IExcludeFolderContextService.h"
#include "Interfaces/IJQSettingsContextService.h"
#include "Interfaces/IMessageDialogService.h"
#include "Platform/Log.h"
#include "Platform/Mvvm/ServiceCollection.h"
#include "Platform/Storage/StorageFile.h"
#include "Services/ScanFailure.h"
#include "Shared/Constants.h"
#include "Shared/Utility.h"
#include "Tamsel/FileService.h"
#include "Tamsel/FolderService.h"
#include "Tamsel/PersistentStorage.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace Velmora::ViewModels {

namespace C = Shared::Constants;
using Models::CustomExtensionModelToDisplay;
using Models::FolderModel;
using Models::SettingsBackupModel;
using Platform::FireAndForget;

namespace {

// Looks the service up at each use, so the page keeps no service as a member.
template <typename T>
std::shared_ptr<T> Service() {
    return Platform::Ioc::Default().GetRequiredService<T>();
}

// Searches the table of the enumeration's JSON names by value, so the names and the accepted
// values cannot drift apart. The message shows the raw number: if 7 is not in the table, it reads
// value 7 of "Deletion".
template <typename E>
void CheckMember(E value, std::string_view name) {
    const auto& members = Tamsel::JsonEnumNames<E>::Members;
    const bool known = std::any_of(members.begin(), members.end(), [&](const auto& m) { return m.second == value; });
    if (!known) {
        throw std::runtime_error("The backup's value " + std::to_string(static_cast<std::int32_t>(value)) + " of \"" +
                                 std::string(name) + "\" is not one of its settings.");
    }
}

// Changes A to Z only and does not depend on the locale: "JPG" becomes "jpg", while the bytes of
// non-ASCII UTF-8 letters pass through unchanged.
std::string AsciiLower(std::string text) {
    for (auto& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// Whether two paths name one folder (a missing path names none).
bool SameFolder(const std::string& a, const std::string& b) {
    std::error_code ec;
    // Compares the folders on disk and not their text, so two spellings of one folder match. The
    // error_code overload reports a missing path through ec instead of throwing.
    const bool same = std::filesystem::equivalent(a, b, ec);
    return !ec && same;
}

} // namespace

// Token is private to the class, so outside code cannot name it and goes through Create. The
// constructor itself has to be public for make_shared to call it.
SettingsPageVM::SettingsPageVM(Token) {}

// The wiring and loading happen here and not in the constructor, because weak_from_this yields an
// empty pointer until a shared_ptr owns the object. Rows made earlier would have remove commands
// that do nothing.
std::shared_ptr<SettingsPageVM> SettingsPageVM::Create() {
    auto vm = std::make_shared<SettingsPageVM>(Token{});
    vm->SetThemes(std::make_shared<TextList>(std::vector<std::string>{vm->lightThemeText_, vm->darkThemeText_}));
    vm->SetDeletionModes(std::make_shared<TextList>(std::vector<std::string>{vm->recycleBinText_, vm->permanentText_}));
    vm->SetDuplicateSelectionModes(std::make_shared<TextList>(std::vector<std::string>{vm->autoText_, vm->manualText_}));
    vm->SetScanTypes(std::make_shared<TextList>(std::vector<std::string>{
        vm->sameContentText_, vm->sameNameText_, vm->sameSizeText_, vm->sameNameSizeText_, vm->sameAppearanceText_}));
    vm->SetFileExclusionFilters(std::make_shared<TextList>(std::vector<std::string>{
        vm->excludeNoneText_, vm->excludeTinyText_, vm->excludeSmallText_, vm->excludeMediumText_, vm->excludeLargeText_}));
    // The page owns its commands, so a strong pointer inside them would form a cycle and neither
    // would be freed. The lock keeps the page alive for the call, and each coroutine then takes
    // its own shared pointer to last through its suspensions.
    std::weak_ptr<SettingsPageVM> weak = vm;
    auto command = [weak](auto action) {
        return std::make_shared<Platform::RelayCommand>([weak, action] {
            if (auto self = weak.lock()) action(*self);
        });
    };
    vm->AddFolderCommand = command([](SettingsPageVM& self) { self.AddFolderToExclude(); });
    vm->AddCustomExtensionsCommand = command([](SettingsPageVM& self) { self.AddCustomExtensions(); });
    vm->GenerateLogFileCommand = command([](SettingsPageVM& self) { self.GenerateLogFile(); });
    vm->BackupCommand = command([](SettingsPageVM& self) { self.BackupSettings(); });
    vm->RestoreCommand = command([](SettingsPageVM& self) { self.RestoreSettings(); });
    vm->LoadExcludedFolders();
    vm->LoadCustomExtensions();
    return vm;
}

// Call this only on a page already owned by a shared_ptr. The page owns the list, the list its
// rows and a row its command, so the command refers back weakly. Once the page is gone the command
// does nothing.
std::shared_ptr<FolderModel> SettingsPageVM::NewExcludedFolderRow(std::string path) {
    auto row = std::make_shared<FolderModel>();
    row->FolderPath = std::move(path);
    std::weak_ptr<SettingsPageVM> weak = weak_from_this();
    row->RemoveFolderCommand = std::make_shared<Platform::RelayCommandOf<std::any>>([weak](std::any obj) {
        if (auto self = weak.lock()) self->RemoveFolder(obj);
    });
    return row;
}

// Puts a fresh list in place of the old one and fills it from the store. A stored entry without a
// path is shown as empty text.
void SettingsPageVM::LoadExcludedFolders() {
    SetExcludedFolders(std::make_shared<ExcludedFolderList>());
    for (const auto& stored : Service<Interfaces::IExcludeFolderContextService>()->GetExcludedFolders())
        ExcludedFolders()->Add(NewExcludedFolderRow(stored.ExcludeFolderPath.value_or("")));
}

// Also called after extensions are added. It rebuilds the whole list, so rows taken from the
// previous list are no longer the ones shown.
void SettingsPageVM::LoadCustomExtensions() {
    SetCustomExtensions(std::make_shared<CustomExtensionList>());
    std::weak_ptr<SettingsPageVM> weak = weak_from_this();
    for (const auto& stored : Service<Interfaces::ICustomExtensionContextService>()->GetCustomExtensions()) {
        auto row = std::make_shared<CustomExtensionModelToDisplay>();
        row->Extension = stored.Extension.value_or("");
        row->RemoveExtensionCommand = std::make_shared<Platform::RelayCommandOf<std::any>>([weak](std::any obj) {
            if (auto self = weak.lock()) self->RemoveExtension(obj);
        });
        CustomExtensions()->Add(std::move(row));
    }
}

FireAndForget SettingsPageVM::AddFolderToExclude() {
    auto self = shared_from_this();
    auto folder = co_await Tamsel::FolderService::GetSingleFolderAsync(
        Shared::Utility::GetResourceString(C::PICK_FOLDER_TO_EXCLUDE_TEXT));
    if (!folder) co_return;
    const auto path = folder->Path();
    // Read after the picker has closed, so the duplicate test sees folders added or removed while
    // it was open. Paths are compared as exact text.
    const auto& rows = ExcludedFolders()->Items();
    if (std::any_of(rows.begin(), rows.end(), [&](const auto& row) { return row->FolderPath == path; })) co_return;
    ExcludedFolders()->Add(NewExcludedFolderRow(path));
    DataModel::Model::ExcludeFolderModel stored;
    stored.ExcludeFolderPath = path;
    Service<Interfaces::IExcludeFolderContextService>()->AddExcludedFolder(stored);
    SetOpenExcludeFolderExpander(true);
}

void SettingsPageVM::RemoveFolder(const std::any& obj) {
    // The pointer form of any_cast gives null for another type instead of throwing; the next test
    // also turns away an empty shared_ptr.
    const auto* row = std::any_cast<std::shared_ptr<FolderModel>>(&obj);
    if (!row || !*row) return;
    ExcludedFolders()->Remove(*row);
    // The row can still be read after leaving the list, because obj holds its own share of it.
    Service<Interfaces::IExcludeFolderContextService>()->RemoveExcludedFolder((*row)->FolderPath);
}

FireAndForget SettingsPageVM::AddCustomExtensions() {
    auto self = shared_from_this();
    auto dialog = std::make_shared<CustomControls::CustomExtensionAddDialog>();
    const auto answer = co_await dialog->ShowAsync();
    if (answer != Platform::ContentDialogResult::Primary || !dialog->ExtensionString) co_return;
    std::vector<std::string> entered;
    // A view into the dialog's text, valid because the coroutine keeps the dialog alive and the
    // text is not changed during the loop.
    std::string_view rest = *dialog->ExtensionString;
    while (true) {
        const auto comma = rest.find(',');
        // For the last piece comma is npos and substr takes all that is left. "JPG,png,jpg" gives
        // ".jpg" and ".png"; the third piece equals the first once lowered and is dropped.
        auto extension = "." + AsciiLower(std::string(rest.substr(0, comma)));
        if (std::find(entered.begin(), entered.end(), extension) == entered.end()) entered.push_back(std::move(extension));
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
    const auto& listed = CustomExtensions()->Items();
    std::vector<DataModel::Model::CustomExtensionModel> added;
    for (const auto& extension : entered) {
        // Lower-casing the input first is what lets this exact comparison match extensions stored
        // earlier by this method.
        if (std::any_of(listed.begin(), listed.end(), [&](const auto& row) { return row->Extension == extension; })) continue;
        DataModel::Model::CustomExtensionModel model;
        model.Extension = extension;
        added.push_back(std::move(model));
    }
    Service<Interfaces::ICustomExtensionContextService>()->AddCustomExtensions(added);
    // Reloading gives the new entries rows with remove commands. It replaces the list that listed
    // refers to, so listed must not be used after this.
    LoadCustomExtensions();
    SetOpenCustomExtensionExpander(true);
}

void SettingsPageVM::RemoveExtension(const std::any& obj) {
    const auto* row = std::any_cast<std::shared_ptr<CustomExtensionModelToDisplay>>(&obj);
    if (!row || !*row) return;
    CustomExtensions()->Remove(*row);
    // As in RemoveFolder, obj keeps the row alive after the list has let go of it.
    Service<Interfaces::ICustomExtensionContextService>()->RemoveCustomExtension((*row)->Extension);
}

FireAndForget SettingsPageVM::BackupSettings() {
    auto self = shared_from_this();
    // Copied before the picker opens, so the backup holds the values from when the command was
    // started, even if a setting changes meanwhile.
    const auto settings = JQSettingsData();
    SettingsBackupModel backup;
    backup.Deletion = settings.Deletion;
    backup.DeletionPromptMode = settings.DeletionPromptMode;
    backup.DuplicatesSelection = settings.DuplicatesSelection;
    backup.ExcludeFileSizeFilter = settings.ExcludeFileSizeFilter;
    backup.ScanAlgorithmType = settings.ScanAlgorithmType;
    auto file = co_await Tamsel::FileService::SelectFileToSave(C::SETTINGS_FILE_EXTENSION, C::SETTINGS_FILE_NAME,
                                                                C::SETTINGS_FILE_FORMAT,
                                                                Shared::Utility::GetResourceString(C::BACKUP_SETTINGS_TEXT));
    if (!file) co_return;
    // A file that cannot be created or written is reported with its reason; the writer
    // leaves an existing file as it was.
    std::exception_ptr failure;
    try {
        co_await Tamsel::PersistentStorage::UpdateUserSettingsToFile(file->Path(), backup);
    } catch (...) {
        failure = std::current_exception();
    }
    auto dialogs = Service<Interfaces::IMessageDialogService>();
    if (failure) {
        Platform::Log::Error(Platform::Log::Escaped(Services::ScanFailure::From(failure).Message));
        co_await dialogs->ShowExceptionRaisedDialog(Shared::Utility::GetResourceString(C::SETTINGS_BACKUP_FAILED_TEXT),
                                                    failure);
        co_return;
    }
    co_await dialogs->ShowSettingsBackedupDialog();
}

// The order decides what is reported: if Deletion and ScanAlgorithmType are both unknown, only
// Deletion is named, since the first failure throws.
void SettingsPageVM::CheckBackup(const SettingsBackupModel& backup) {
    CheckMember(backup.Deletion, "Deletion");
    CheckMember(backup.DuplicatesSelection, "DuplicatesSelection");
    CheckMember(backup.ScanAlgorithmType, "ScanAlgorithmType");
    CheckMember(backup.ExcludeFileSizeFilter, "ExcludeFileSizeFilter");
    CheckMember(backup.DeletionPromptMode, "DeletionPromptMode");
}

FireAndForget SettingsPageVM::RestoreSettings() {
    auto self = shared_from_this();
    auto file = co_await Tamsel::FileService::GetSingleFileAsync(C::SETTINGS_FILE_EXTENSION,
                                                                 Shared::Utility::GetResourceString(C::RESTORE_SETTINGS_TEXT));
    if (!file) co_return;
    // The file comes from the user: anything it holds that is not a backup of known values
    // stores nothing and is reported.
    std::exception_ptr failure;
    try {
        auto read = co_await Tamsel::PersistentStorage::GetUserSettingsFromFile<SettingsBackupModel>(file->Path());
        if (!read) throw std::runtime_error("The file holds no settings.");
        // Has to stay ahead of the update: a throw here skips the rest of the block, so no part of
        // a bad backup reaches the store.
        CheckBackup(*read);
        auto settingsService = Service<Interfaces::IJQSettingsContextService>();
        // Starts from a copy of the stored row, so settings that a backup does not carry keep
        // their present values.
        auto row = settingsService->JQSettings();
        row.Deletion = read->Deletion;
        row.DeletionPromptMode = read->DeletionPromptMode;
        row.DuplicatesSelection = read->DuplicatesSelection;
        row.ExcludeFileSizeFilter = read->ExcludeFileSizeFilter;
        row.ScanAlgorithmType = read->ScanAlgorithmType;
        settingsService->UpdateSettings(row);
        // The store tells of a failed write only in its log; the row read back shows it.
        const auto stored = settingsService->JQSettings();
        if (stored.Deletion != row.Deletion || stored.DeletionPromptMode != row.DeletionPromptMode ||
            stored.DuplicatesSelection != row.DuplicatesSelection ||
            stored.ExcludeFileSizeFilter != row.ExcludeFileSizeFilter || stored.ScanAlgorithmType != row.ScanAlgorithmType)
            throw std::runtime_error("The restored settings could not be stored.");
    } catch (...) {
        // Kept for after the block, as co_await is not allowed inside a handler. A read error, an
        // unknown value and a failed store all end in the same dialog.
        failure = std::current_exception();
    }
    auto dialogs = Service<Interfaces::IMessageDialogService>();
    if (failure) {
        Platform::Log::Error(Platform::Log::Escaped(Services::ScanFailure::From(failure).Message));
        co_await dialogs->ShowExceptionRaisedDialog(Shared::Utility::GetResourceString(C::SETTINGS_RESTORE_FAILED_TEXT),
                                                    failure);
        co_return;
    }
    // The page's controls read the restored row again.
    OnPropertyChanged(Property::JQSettingsData);
    co_await dialogs->ShowSettingsRestoredDialog();
}

FireAndForget SettingsPageVM::GenerateLogFile() {
    auto self = shared_from_this();
    Platform::Log::Information("Log file generation initiated...");
    const auto localFolder = Shared::Utility::AppLocalFolderPath();
    const auto logPath = (std::filesystem::path(localFolder) / C::LOG_FILE_NAME).string();
    // The log is looked up before the user is asked for a folder, so a failure here comes before
    // the picker.
    auto logFile = co_await Platform::Storage::StorageFile::GetFileFromPathAsync(logPath);
    auto folder = co_await Tamsel::FolderService::GetSingleFolderAsync(
        Shared::Utility::GetResourceString(C::PICK_LOG_FOLDER_TEXT));
    if (!folder) co_return;
    // The log already lies in its own folder; copying it there would replace the file the
    // log is writing to, and later lines would be lost.
    if (!SameFolder(folder->Path(), localFolder)) {
        co_await logFile->CopyAsync(folder, C::LOG_FILE_NAME, Platform::Storage::NameCollisionOption::ReplaceExisting);
    }
    // Shown also when the chosen folder is the log's own, since the log already lies there.
    co_await Service<Interfaces::IMessageDialogService>()->ShowLogGeneratedDialog();
    // Written after the copy, so a log copied to another folder does not contain this line.
    Platform::Log::Information("Log saved at: " + Platform::Log::Escaped(folder->Path()));
}

} // namespace Velmora::ViewModels
