/*
 * Drives the settings page's view model through its commands and compares what it lists with what
 * the database holds. Picker and dialog answers are scripted: a test normally queues them,
 * executes a command and calls Run() so that the pending work finishes before anything is checked.
 * The view model, the store, the log and the dialogs shown are then read separately, because a
 * command can succeed in one and leave another unchanged. The fixture adds the view model and the
 * names of the properties it raised to the services that its base sets up.
 */
#include "Shared/Constants.h"
#include "Shared/Utility.h"
#include "ViewModels/SettingsPageVM.h"
#include "ViewModels/StoreAndDialogServices.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <filesystem>
#include <sys/stat.h>

using namespace Velmora;
using DataModel::Model::SettingsModel;
using Platform::ContentDialogResult;
using ViewModels::SettingsPageVM;
namespace fs = std::filesystem;
namespace C = Shared::Constants;

namespace {

class SettingsPageVMTest : public Tests::PageServicesTest {
protected:
    // The base goes first because it migrates the database and registers the services. Only the
    // view model made here reports to raised_; a test that replaces vm_ gets one without this
    // subscription, so Raised() says nothing about it.
    void SetUp() override {
        PageServicesTest::SetUp();
        vm_ = SettingsPageVM::Create();
        vm_->PropertyChanged.Subscribe([this](Platform::ObservableObject*, const std::string& name) { raised_.push_back(name); });
    }
    // Reads the rows the page would show, in list order, as the counterpart of StoredExtensions().
    // Comparing both catches a command that updates the list but not the store, or the reverse.
    std::vector<std::string> Extensions() const {
        std::vector<std::string> list;
        for (const auto& row : *vm_->CustomExtensions()) list.push_back(row->Extension);
        return list;
    }
    // A row stored without a value comes back as "?", so it breaks the comparison visibly instead
    // of being dropped or throwing.
    std::vector<std::string> StoredExtensions() const {
        std::vector<std::string> list;
        for (const auto& m : db_->GetCustomExtensions()) list.push_back(m.Extension.value_or("?"));
        return list;
    }
    std::vector<std::string> StoredExcluded() const {
        std::vector<std::string> list;
        for (const auto& m : db_->GetExcludedFolders()) list.push_back(m.ExcludeFolderPath.value_or("?"));
        return list;
    }
    // The contents of the dialogs shown, in order.
    std::vector<std::string> DialogTexts() const {
        std::vector<std::string> texts;
        for (const auto& d : dialogs_->Shown) texts.push_back(d.Content);
        return texts;
    }
    // Goes through the resource lookup, so the expectations hold whatever the wording of the texts
    // is.
    static std::string Text(const char* key) { return Shared::Utility::GetResourceString(key); }
    // Looks at everything collected since the last raised_.clear(), so a test clears the list just
    // before the step it asks about.
    bool Raised(const std::string& name) const { return std::find(raised_.begin(), raised_.end(), name) != raised_.end(); }

    std::shared_ptr<SettingsPageVM> vm_;
    // Names are kept in the order raised and with repeats, which lets a test count notifications
    // as well as look for one.
    std::vector<std::string> raised_;
};

// A list position stands for an enumeration value, so a reordered list would show the wrong
// choice. For example, the backup test below writes SameNameSize as 3, and its text stands at
// index 3 of the scan types here.
TEST_F(SettingsPageVMTest, EachOptionListIsInTheOrderOfItsEnumeration) {
    struct Case {
        std::shared_ptr<ViewModels::TextList> list;
        std::vector<const char*> keys;
    };
    for (const auto& c : {Case{vm_->Themes(), {C::LIGHT_THEME_TEXT, C::DARK_THEME_TEXT}},
                          Case{vm_->DeletionModes(), {C::RECYCLE_BIN_TEXT, C::PERMANENT_TEXT}},
                          Case{vm_->DuplicateSelectionModes(), {C::AUTO_TEXT, C::MANUAL_TEXT}},
                          Case{vm_->ScanTypes(), {C::SAME_CONTENT_TEXT, C::SAME_NAME_TEXT, C::SAME_SIZE_TEXT,
                                                  C::SAME_NAME_SIZE_TEXT, C::SAME_APPEARANCE_TEXT}},
                          Case{vm_->FileExclusionFilters(), {C::EXCLUDE_NONE_TEXT, C::EXCLUDE_TINY_TEXT, C::EXCLUDE_SMALL_TEXT,
                                                             C::EXCLUDE_MEDIUM_TEXT, C::EXCLUDE_LARGE_TEXT}}}) {
        ASSERT_NE(c.list, nullptr);
        std::vector<std::string> expected;
        for (auto key : c.keys) expected.push_back(Text(key));
        // Compares whole lists, so a missing or extra entry fails as well as a swapped one.
        EXPECT_EQ(c.list->Items(), expected);
    }
    // The row is read afresh at every read.
    auto row = db_->JQSettings();
    row.JQTheme = SettingsModel::ThemeSelected::Dark;
    // Written straight to the store, past the view model, so the Dark read on the next line cannot
    // come from a copy the view model kept.
    db_->UpdateSettings(row);
    EXPECT_EQ(vm_->JQSettingsData().JQTheme, SettingsModel::ThemeSelected::Dark);
    // Sets the value just read, twice. Both calls must notify although nothing differs, and the
    // direct store update above must not, which makes the count exactly 2.
    vm_->SetJQSettingsData(vm_->JQSettingsData());
    vm_->SetJQSettingsData(vm_->JQSettingsData());
    EXPECT_EQ(std::count(raised_.begin(), raised_.end(), "JQSettingsData"), 2);
}

TEST_F(SettingsPageVMTest, NewExtensionsAreLowerCasedWithADotAndListedOnesSkipped) {
    std::vector<DataModel::Model::CustomExtensionModel> stored(1);
    stored[0].Extension = ".jpg";
    db_->AddCustomExtensions(stored);
    // The view model from SetUp was created before the row existed. The stored extensions are
    // listed at creation, so a new one is needed to see ".jpg".
    vm_ = SettingsPageVM::Create();
    ASSERT_EQ(Extensions(), (std::vector<std::string>{".jpg"}));

    // "PNG" becomes ".png" and is new, "Jpg" becomes ".jpg" and is already listed, and the second
    // "png" repeats the first, so three entries add one extension.
    dialogs_->EnqueueEntry("PNG,Jpg,png");
    vm_->AddCustomExtensionsCommand->Execute({});
    Run();
    EXPECT_EQ(StoredExtensions(), (std::vector<std::string>{".jpg", ".png"}));
    EXPECT_EQ(Extensions(), (std::vector<std::string>{".jpg", ".png"}));
    EXPECT_TRUE(vm_->OpenCustomExtensionExpander());

    // Only listed ones: nothing new is stored, the list is rebuilt and the section expanded.
    vm_ = SettingsPageVM::Create();
    // Holding the old list keeps it alive, so a new list cannot get the same address and the
    // inequality below really means that the list was rebuilt.
    const auto before = vm_->CustomExtensions();
    dialogs_->EnqueueEntry("JPG,png");
    vm_->AddCustomExtensionsCommand->Execute({});
    Run();
    EXPECT_EQ(StoredExtensions(), (std::vector<std::string>{".jpg", ".png"}));
    EXPECT_NE(vm_->CustomExtensions(), before);
    EXPECT_TRUE(vm_->OpenCustomExtensionExpander());

    // The copied pointer keeps the row alive while its own command takes it out of the list. The
    // row is passed as the command's argument, and the removal is complete when Execute returns,
    // without Run().
    auto jpg = (*vm_->CustomExtensions())[0];
    jpg->RemoveExtensionCommand->Execute(std::any(jpg));
    EXPECT_EQ(Extensions(), (std::vector<std::string>{".png"}));
    EXPECT_EQ(StoredExtensions(), (std::vector<std::string>{".png"}));
}

TEST_F(SettingsPageVMTest, ExcludedFoldersAreKnownByTheirExactPath) {
    auto upper = tree_.MakeDir("A");
    auto lower = tree_.MakeDir("a");
    // Three picks of two distinct paths: the repeated one is ignored, while the one that differs
    // only in case counts as another folder. Run() inside the loop finishes each pick before the
    // next is queued.
    for (const auto& path : {upper, upper, lower}) {
        pickers_->Enqueue(path.string());
        vm_->AddFolderCommand->Execute({});
        Run();
    }
    EXPECT_EQ(StoredExcluded(), (std::vector<std::string>{upper.string(), lower.string()}));
    ASSERT_EQ(vm_->ExcludedFolders()->size(), 2U);
    EXPECT_TRUE(vm_->OpenExcludeFolderExpander());
    // The repeated folder is dropped silently; no dialog tells the user about it.
    EXPECT_TRUE(dialogs_->Shown.empty());

    // As with the extensions, the pointer is copied so that the row outlives its removal from the
    // list.
    auto first = (*vm_->ExcludedFolders())[0];
    EXPECT_EQ(first->FolderPath, upper.string());
    first->RemoveFolderCommand->Execute(std::any(first));
    ASSERT_EQ(vm_->ExcludedFolders()->size(), 1U);
    EXPECT_EQ((*vm_->ExcludedFolders())[0]->FolderPath, lower.string());
    EXPECT_EQ(StoredExcluded(), (std::vector<std::string>{lower.string()}));

    // A new page lists what is stored.
    vm_ = SettingsPageVM::Create();
    ASSERT_EQ(vm_->ExcludedFolders()->size(), 1U);
    EXPECT_EQ((*vm_->ExcludedFolders())[0]->FolderPath, lower.string());
}

TEST_F(SettingsPageVMTest, CancellingADialogOrPickerChangesNothing) {
    // Taken before any command runs, to compare with the stored row at the end.
    const auto settings = db_->JQSettings();
    dialogs_->Enqueue(ContentDialogResult::None);
    vm_->AddCustomExtensionsCommand->Execute({});
    for (const auto& command : {vm_->AddFolderCommand, vm_->BackupCommand, vm_->RestoreCommand, vm_->GenerateLogFileCommand}) {
        command->Execute({}); // the scripted picker answers "cancelled"
    }
    Run();
    EXPECT_EQ(dialogs_->Shown.size(), 1U); // the extension dialog only
    // One picker for each of the four commands. This shows that they got as far as asking, so the
    // unchanged state checked below comes from the cancelling and not from commands that did
    // nothing.
    EXPECT_EQ(pickers_->FolderPickers.size() + pickers_->SavePickers.size() + pickers_->OpenPickers.size(), 4U);
    EXPECT_TRUE(StoredExtensions().empty());
    EXPECT_TRUE(StoredExcluded().empty());
    EXPECT_FALSE(vm_->OpenCustomExtensionExpander() || vm_->OpenExcludeFolderExpander());
    EXPECT_EQ(db_->JQSettings().ScanAlgorithmType, settings.ScanAlgorithmType);
    EXPECT_TRUE(LogLinesWith("Log saved at").empty());
    EXPECT_TRUE(unhandled_.empty());
}

TEST_F(SettingsPageVMTest, BackupHoldsTheFiveValuesAndRestoreBringsBackOnlyThose) {
    auto row = db_->JQSettings();
    // Each of the five gets a nonzero value, as the expected file text shows, so a restored value
    // cannot be mistaken for the 0 that the empty file gives further down.
    row.Deletion = SettingsModel::DeletionMode::Permanent;
    row.DuplicatesSelection = SettingsModel::DuplicatesAutoSelection::Disable;
    row.ScanAlgorithmType = SettingsModel::ScanAlgorithm::SameNameSize;
    row.ExcludeFileSizeFilter = SettingsModel::ExcludeFileSize::Medium;
    row.DeletionPromptMode = SettingsModel::DeletionPrompt::Disable;
    db_->UpdateSettings(row);
    const auto file = tree_.Path() / "mine.JQP";
    pickers_->Enqueue(file.string());
    dialogs_->Enqueue(ContentDialogResult::Primary);
    vm_->BackupCommand->Execute({});
    Run();
    // Compares the exact text: enumerations as numbers, two spaces of indentation, CRLF between
    // lines and none after the closing brace. A change of format fails here even if the restore
    // could still read it.
    EXPECT_EQ(Tests::ReadFile(file), "{\r\n  \"Deletion\": 1,\r\n  \"DuplicatesSelection\": 1,\r\n  \"ScanAlgorithmType\": 3,\r\n"
                                     "  \"ExcludeFileSizeFilter\": 3,\r\n  \"DeletionPromptMode\": 1\r\n}");
    EXPECT_EQ(pickers_->SavePickers.at(0).SuggestedFileName, "JQPSettings");
    EXPECT_EQ(DialogTexts(), (std::vector<std::string>{Text(C::SETTINGS_BACKEDUP_SUCCESSFULLY)}));

    // Everything changes; the restore brings back the five and keeps the theme and scan kind.
    row = SettingsModel{};
    // The fresh model did not come from the store, so it takes over the stored row's ID before it
    // is written as an update.
    row.ID = db_->JQSettings().ID;
    row.JQTheme = SettingsModel::ThemeSelected::Dark;
    row.ScanServiceType = SettingsModel::ScanType::Audio;
    db_->UpdateSettings(row);
    pickers_->Enqueue(file.string());
    dialogs_->Enqueue(ContentDialogResult::Primary);
    // The steps before this one may have raised names too; clearing them ties the check for
    // JQSettingsData to the restore alone.
    raised_.clear();
    vm_->RestoreCommand->Execute({});
    Run();
    const auto restored = db_->JQSettings();
    EXPECT_EQ(restored.Deletion, SettingsModel::DeletionMode::Permanent);
    EXPECT_EQ(restored.DuplicatesSelection, SettingsModel::DuplicatesAutoSelection::Disable);
    EXPECT_EQ(restored.ScanAlgorithmType, SettingsModel::ScanAlgorithm::SameNameSize);
    EXPECT_EQ(restored.ExcludeFileSizeFilter, SettingsModel::ExcludeFileSize::Medium);
    EXPECT_EQ(restored.DeletionPromptMode, SettingsModel::DeletionPrompt::Disable);
    EXPECT_EQ(restored.JQTheme, SettingsModel::ThemeSelected::Dark);
    EXPECT_EQ(restored.ScanServiceType, SettingsModel::ScanType::Audio);
    EXPECT_TRUE(Raised("JQSettingsData")); // the page shows the restored choices
    EXPECT_EQ(DialogTexts().back(), Text(C::SETTINGS_RESTORED_SUCCESSFULLY));

    // An empty backup file restores the five to 0.
    const auto empty = tree_.Write("empty.JQP", "");
    pickers_->Enqueue(empty.string());
    dialogs_->Enqueue(ContentDialogResult::Primary);
    vm_->RestoreCommand->Execute({});
    Run();
    // The five come back as their first enumeration values, while the theme stays Dark because it
    // is not part of a backup.
    const auto zero = db_->JQSettings();
    EXPECT_EQ(zero.Deletion, SettingsModel::DeletionMode::RecycleBin);
    EXPECT_EQ(zero.DeletionPromptMode, SettingsModel::DeletionPrompt::Enable);
    EXPECT_EQ(zero.ScanAlgorithmType, SettingsModel::ScanAlgorithm::SameContent);
    EXPECT_EQ(zero.JQTheme, SettingsModel::ThemeSelected::Dark);
    // One dialog for the backup and one for each of the two restores, counted over the whole test
    // because Shown is not cleared here.
    EXPECT_EQ(DialogTexts().size(), 3U);
    EXPECT_TRUE(unhandled_.empty());
}

TEST_F(SettingsPageVMTest, ABackupWithValuesOutsideTheSettingsStoresNothing) {
    auto row = db_->JQSettings();
    // A nonzero choice, so that a restore that wrongly reset the values to 0, as the empty file
    // does, would show.
    row.ScanAlgorithmType = SettingsModel::ScanAlgorithm::SameSize;
    db_->UpdateSettings(row);
    int n = 0;
    // The first three are valid JSON with a number outside its enumeration: 2 where Disable is 1,
    // 9 where the scan types have five entries, and -1 below the first. The fourth does not parse,
    // and "null" parses but is no object. Unlike an empty file, all five are refused.
    for (const char* text : {R"({"DeletionPromptMode": 2})", R"({"ScanAlgorithmType": 9})", R"({"Deletion": -1})",
                             "this is not JSON", "null"}) {
        SCOPED_TRACE(text);
        const auto file = tree_.Write("bad" + std::to_string(++n) + ".JQP", text);
        pickers_->Enqueue(file.string());
        dialogs_->Enqueue(ContentDialogResult::Primary);
        // Dialogs and raised names are cleared for each case, so the single dialog and the missing
        // notification below belong to this file alone.
        dialogs_->Shown.clear();
        raised_.clear();
        vm_->RestoreCommand->Execute({});
        Run();
        const auto now = db_->JQSettings();
        EXPECT_EQ(now.ScanAlgorithmType, SettingsModel::ScanAlgorithm::SameSize);
        EXPECT_EQ(now.DeletionPromptMode, SettingsModel::DeletionPrompt::Enable);
        EXPECT_EQ(now.Deletion, SettingsModel::DeletionMode::RecycleBin);
        ASSERT_EQ(dialogs_->Shown.size(), 1U);
        EXPECT_EQ(dialogs_->Shown[0].Title, "Settings restore failed.");
        EXPECT_FALSE(dialogs_->Shown[0].Content.empty());
        // Nothing was stored, so the page is not told to read its choices again.
        EXPECT_FALSE(Raised("JQSettingsData"));
    }
    // The log runs on across the loop, so this is one error line for each of the five files.
    EXPECT_EQ(LogLinesWith("[Error]").size(), 5U);
    EXPECT_TRUE(unhandled_.empty());
}

TEST_F(SettingsPageVMTest, ARestoreTheStoreCouldNotWriteIsReportedAsFailed) {
    const auto file = tree_.Write("permanent.JQP", R"({"Deletion": "Permanent"})");
    // The settings row refuses every update.
    db_->JQSettings();
    // A second connection to the same file. A trigger is part of the database schema, so it also
    // binds the connection that the services use. Without the create flag, a wrong path fails here
    // instead of making an empty database.
    SQLite::Database other((fs::path(data_->Str()) / "data.db").string(), SQLite::OPEN_READWRITE);
    // ABORT undoes the statement and makes it fail with an error. Only updates are caught, so the
    // settings can still be read for the check below.
    other.exec(R"(CREATE TRIGGER "Refuse" BEFORE UPDATE ON "Settings" BEGIN SELECT RAISE(ABORT, 'refused'); END;)");
    pickers_->Enqueue(file.string());
    dialogs_->Enqueue(ContentDialogResult::Primary);
    vm_->RestoreCommand->Execute({});
    Run();
    EXPECT_EQ(db_->JQSettings().Deletion, SettingsModel::DeletionMode::RecycleBin);
    ASSERT_EQ(dialogs_->Shown.size(), 1U);
    EXPECT_EQ(dialogs_->Shown[0].Title, "Settings restore failed.");
    // The notification must follow a successful write; raised earlier, it would have the page
    // announce a restore that did not take place.
    EXPECT_FALSE(Raised("JQSettingsData"));
    EXPECT_TRUE(unhandled_.empty());
}

TEST_F(SettingsPageVMTest, TheLogIsCopiedOutAndNeverOverTheOpenLog) {
    const auto out = tree_.MakeDir("out");
    // A file of the same name already lies in the chosen folder, so the equality below also proves
    // that it is overwritten.
    tree_.Write("out/JQLog.txt", "an older copy");
    // Only the picker is answered in advance. The dialog stays open, which lets the state before
    // and after its closing be checked separately.
    pickers_->Enqueue(out.string());
    vm_->GenerateLogFileCommand->Execute({});
    Run();
    ASSERT_TRUE(dialogs_->HasOpenDialog());
    EXPECT_EQ(dialogs_->Shown.back().Content, Text(C::LOG_GENERATED_TEXT));
    // Compared while the dialog is still open: once it closes, the "Log saved at" line goes into
    // the live log and the two files differ.
    EXPECT_EQ(Tests::ReadFile(out / "JQLog.txt"), Tests::ReadFile(LogPath()));
    EXPECT_TRUE(LogLinesWith("Log saved at").empty()); // only once the dialog is closed
    dialogs_->Answer(ContentDialogResult::Primary);
    Run();
    EXPECT_EQ(LogLinesWith("[Information] Log saved at: " + out.string()).size(), 1U);

    // Choosing the local data folder itself leaves the open log file in place.
    struct stat before {};
    // The inode identifies the file itself, not its name. Deleting and recreating the log, or
    // renaming a copy over it, would give the path a new inode while the logger went on writing to
    // the old file.
    ASSERT_EQ(::stat(LogPath().c_str(), &before), 0);
    pickers_->Enqueue(data_->Str());
    dialogs_->Enqueue(ContentDialogResult::Primary);
    vm_->GenerateLogFileCommand->Execute({});
    Run();
    struct stat after {};
    ASSERT_EQ(::stat(LogPath().c_str(), &after), 0);
    EXPECT_EQ(before.st_ino, after.st_ino);
    // Written by the logger and read back through the path, which shows that both still mean the
    // same file.
    Platform::Log::Information("a later line");
    EXPECT_EQ(LogLinesWith("a later line").size(), 1U);
    EXPECT_TRUE(unhandled_.empty());
}

TEST_F(SettingsPageVMTest, ChosenNamesCannotForgeALogLine) {
    // Starts with a line break followed by text in the form of a log entry. Written out unchanged,
    // it would begin a line of its own in the log.
    const std::string forged = "\n27-12-2026 10:00:00 [Error] forged";
    const auto out = tree_.MakeDir("out" + forged);
    pickers_->Enqueue(out.string());
    dialogs_->Enqueue(ContentDialogResult::Primary);
    vm_->GenerateLogFileCommand->Execute({});
    Run();
    // The second way a chosen name gets near the log: a failed restore, where the first was the
    // folder of a successful copy.
    const auto bad = tree_.Write("bad" + forged + ".JQP", "this is not JSON");
    pickers_->Enqueue(bad.string());
    dialogs_->Enqueue(ContentDialogResult::Primary);
    vm_->RestoreCommand->Execute({});
    Run();
    EXPECT_EQ(LogLinesWith("[Information] Log saved at: ").size(), 1U);
    // rfind with position 0 matches only at the start of a line. The text may still appear inside
    // a line, as part of the name, but must not open one.
    for (const auto& line : LogLines()) EXPECT_NE(line.rfind("27-12-2026 10:00:00 [Error] forged", 0), 0U) << line;
    EXPECT_TRUE(unhandled_.empty());
}

} // namespace
