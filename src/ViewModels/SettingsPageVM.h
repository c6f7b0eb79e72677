#pragma once
#include "Models/SettingsBackupModel.h"
#include "Platform/Async/FireAndForget.h"
#include "ViewModels/SettingsPageVMBase.h"

#include <any>
#include <memory>
#include <string>

namespace Velmora::ViewModels {

// The settings page's view model: the option lists, the excluded folders, the custom
// extensions, the settings backup and restore and the log copy. Held by shared_ptr (make it
// with Create): every command keeps it alive for its run, and the rows' commands hold it
// weakly.
class SettingsPageVM : public SettingsPageVMBase, public std::enable_shared_from_this<SettingsPageVM> {
    struct Token {};

public:
    // Fills the option lists, makes the commands and loads both lists from the store.
    static std::shared_ptr<SettingsPageVM> Create();
    explicit SettingsPageVM(Token);

    void LoadExcludedFolders();
    void LoadCustomExtensions();
    // Picks a folder and adds it to the excluded folders unless it is listed (AddFolderCommand).
    Platform::FireAndForget AddFolderToExclude();
    // obj: a std::shared_ptr<Models::FolderModel> row; anything else is ignored.
    void RemoveFolder(const std::any& obj);
    // Shows the extension dialog and stores the new extensions it accepted.
    Platform::FireAndForget AddCustomExtensions();
    // obj: a std::shared_ptr<Models::CustomExtensionModelToDisplay> row; anything else is ignored.
    void RemoveExtension(const std::any& obj);
    // Writes the five backed-up values into a chosen ".JQP" file.
    Platform::FireAndForget BackupSettings();
    // Reads a chosen ".JQP" file into the settings row. A file that cannot be read, is not a
    // backup, or holds a value outside its enumeration stores nothing and shows a failure
    // dialog.
    Platform::FireAndForget RestoreSettings();
    // Copies the log file into a chosen folder.
    Platform::FireAndForget GenerateLogFile();

    // Fails with a message naming the first of the five values that is not a member of its
    // enumeration.
    static void CheckBackup(const Models::SettingsBackupModel& backup);

private:
    // An excluded-folder row with its remove command.
    std::shared_ptr<Models::FolderModel> NewExcludedFolderRow(std::string path);
};

} // namespace Velmora::ViewModels
