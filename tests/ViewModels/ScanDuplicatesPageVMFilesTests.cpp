/*
 * Runs the delete, backup, open, save and load commands of the duplicates page against real files
 * in temporary folders, then compares the disk, the rows, the stored records, the dialogs, the log
 * and the progress with what is expected. A typical test writes identical files, changes the
 * settings, scans, queues the dialog or picker answers and only then runs the command, because the
 * answers have to be waiting when the command asks. The dialog, message and picker fakes belong to
 * the fixture, so tests that loop over cases clear what an earlier round or the scan has recorded.
 * Files are often altered between the scan and the command, to check that a stale list does not
 * cost the user a file.
 */
#include "DuplicatePageTestSupport.h"

#include "Services/UserLibraryScanComponentService.h"
#include "Shared/CoreAppSettings.h"
#include "Shared/Utility.h"
#include "Support/ScopedHome.h"

#include <chrono>

namespace Velmora::Tests {
namespace {

using Platform::ContentDialogResult;

// Both helpers read the variable on each call, so they follow a change of it during a test. It has
// to be set: a path cannot be built from the null that getenv returns otherwise. "files" holds the
// trashed items and "info" one .trashinfo file for each, as the freedesktop trash layout has it.
fs::path TrashFiles() { return fs::path(std::getenv("XDG_DATA_HOME")) / "Trash" / "files"; }
fs::path TrashInfo() { return fs::path(std::getenv("XDG_DATA_HOME")) / "Trash" / "info"; }

class FilesTest : public DuplicatePageTest {
protected:
    // One set of four files, with a unique prefix so trash names do not collide between tests;
    // with the automatic selection the last three start checked.
    static std::vector<fs::path> WriteSetOfFour(const TempDir& tree) {
        const auto prefix = fs::path(tree.Str()).filename().string();
        std::vector<fs::path> files;
        // Same bytes and same size make the four files one set. The returned order is also the row
        // order after a scan: files[0] is row 1, below the header, and files[3] is row 4. The
        // tests count on this when they pair an index here with a row.
        for (const char* name : {"1.bin", "2.bin", "3.bin", "4.bin"})
            files.push_back(tree.Write("A/" + prefix + "-" + name, Bytes(9000, 's')));
        return files;
    }
    std::vector<fs::path> WriteSetOfFour() { return WriteSetOfFour(tree_); }
    std::vector<double> progress_;
    // Appends the value at each change of ScanProgress. The handler is never unsubscribed and
    // holds references to both the fixture and the page. Call it after the scan and after clearing
    // progress_, or the scan's own steps end up in the list.
    void RecordProgress(ScanDuplicatesPageVM& vm) {
        vm.PropertyChanged.Subscribe([this, &vm](Platform::ObservableObject*, const std::string& name) {
            if (name == "ScanProgress") progress_.push_back(vm.ScanProgress());
        });
    }
};

// Each case deletes one checked file out of a pair and derives the expected dialogs from its own
// fields: the question if an answer is given, then the count if the file goes. A refused case must
// leave both files and send no message.
TEST_F(FilesTest, TheConfirmationSettingDecidesWhetherToAskAndNamesTheModeAndCount) {
    struct Case {
        SettingsModel::DeletionPrompt prompt;
        SettingsModel::DeletionMode mode;
        // No value means that no question is expected: nothing is queued for it and its text is
        // left out of the expected dialogs.
        std::optional<ContentDialogResult> answer;
        bool deleted;
    };
    // 7 lies outside the values used here. Its case expects the page to ask, as with Enable, so a
    // damaged setting does not turn the confirmation off.
    const auto outOfRange = static_cast<SettingsModel::DeletionPrompt>(7); // an edited data.db
    const std::vector<Case> cases = {
        {SettingsModel::DeletionPrompt::Enable, SettingsModel::DeletionMode::Permanent, ContentDialogResult::Primary, true},
        {SettingsModel::DeletionPrompt::Enable, SettingsModel::DeletionMode::RecycleBin, ContentDialogResult::Primary, true},
        {SettingsModel::DeletionPrompt::Enable, SettingsModel::DeletionMode::Permanent, ContentDialogResult::Secondary, false},
        {SettingsModel::DeletionPrompt::Enable, SettingsModel::DeletionMode::Permanent, ContentDialogResult::None, false},
        {SettingsModel::DeletionPrompt::Disable, SettingsModel::DeletionMode::Permanent, std::nullopt, true},
        {outOfRange, SettingsModel::DeletionMode::Permanent, ContentDialogResult::Secondary, false},
    };
    for (const auto& c : cases) {
        TempDir tree;
        const auto prefix = fs::path(tree.Str()).filename().string();
        const auto a = tree.Write("A/" + prefix + "first.bin", Bytes(9000, 'k'));
        const auto b = tree.Write("A/" + prefix + "second.bin", Bytes(9000, 'k'));
        Settings([&](SettingsModel& s) {
            s.DeletionPromptMode = c.prompt;
            s.Deletion = c.mode;
        });
        auto vm = ScanPage({tree.Path() / "A"});
        // Cleared after the scan, so that the checks below see only what the delete command shows
        // and sends, not what the scan or the case before left behind.
        dialogs_->Shown.clear();
        messages_->Entries.clear();
        // Answers are queued in the order in which the dialogs come: the question first, then the
        // count. The first case queues Primary twice and expects two texts; the third queues one
        // Secondary and expects only the question.
        if (c.answer) dialogs_->Enqueue(*c.answer);
        if (c.deleted) dialogs_->Enqueue(ContentDialogResult::Primary); // the count of deleted files
        Run(vm->DeleteDuplicatesCommand);
        std::vector<std::string> expected;
        if (c.answer)
            expected.push_back(Shared::Utility::FormatResourceString(
                c.mode == SettingsModel::DeletionMode::Permanent ? "DeletePermanentlyConfirmText" : "DeleteToTrashConfirmText",
                {"1"}));
        if (c.deleted) expected.push_back("Files deleted: 1.");
        EXPECT_EQ(DialogContents(), expected);
        EXPECT_EQ(fs::exists(b), !c.deleted); // the checked one
        EXPECT_TRUE(fs::exists(a));
        EXPECT_EQ(messages_->Entries.empty(), !c.deleted);
    }
    // The loop builds its expected text from the same resource as the page, so it would accept any
    // wording. This pins the warning itself.
    EXPECT_NE(R("DeletePermanentlyConfirmText").find("cannot be restored"), std::string::npos);
}

// Both commands must stop at the same hint when no row is checked. For the backup that means
// before a target folder is asked for, so the number of folder pickers stays at one.
TEST_F(FilesTest, NothingCheckedAsksToCheckAFile) {
    auto files = WriteSetOfFour();
    auto vm = ScanPage({tree_.Path() / "A"});
    Run(vm->SelectionCommand, std::string("unselectAll"));
    dialogs_->Enqueue(ContentDialogResult::Primary);
    Run(vm->DeleteDuplicatesCommand);
    dialogs_->Enqueue(ContentDialogResult::Primary);
    Run(vm->BackupCommand);
    EXPECT_EQ(DialogContents(), (std::vector<std::string>{R("SelectFileText"), R("SelectFileText")}));
    EXPECT_TRUE(pickers_->FolderPickers.size() == 1U); // only the one that added the folder
    for (auto& f : files) EXPECT_TRUE(fs::exists(f));
}

// Runs the same deletion once for each mode; only the log text and the trash contents may differ.
// The new TempDir in each round gives new file names, so what the first round put in the trash
// cannot be mistaken for files of the second.
TEST_F(FilesTest, CheckedFilesGoBottomUpToTheTrashOrAreErased) {
    for (auto mode : {SettingsModel::DeletionMode::RecycleBin, SettingsModel::DeletionMode::Permanent}) {
        TempDir tree;
        auto files = WriteSetOfFour(tree);
        Settings([&](SettingsModel& s) {
            s.DeletionPromptMode = SettingsModel::DeletionPrompt::Disable;
            s.Deletion = mode;
        });
        auto vm = ScanPage({tree.Path() / "A"});
        progress_.clear();
        RecordProgress(*vm);
        std::vector<std::size_t> removedAt;
        vm->FileContentModels()->CollectionChanged.Subscribe([&](const Platform::CollectionChange& change) {
            if (change.Action == Platform::CollectionChange::Kind::Removed) removedAt.push_back(change.Index);
        });
        Run(vm->DeleteDuplicatesCommand);
        // Row 0 is the header and row 1 the unchecked file, so the checked rows are 2, 3 and 4.
        // Removing from the bottom keeps the indexes of the rows still to be handled valid.
        EXPECT_EQ(removedAt, (std::vector<std::size_t>{4, 3, 2}));
        // Three files give 100/3 = 33.3 and 200/3 = 66.7, cut to whole numbers, after a starting
        // 0.
        EXPECT_EQ(progress_, (std::vector<double>{0, 33, 66, 100}));
        EXPECT_EQ(Rows(*vm), (std::vector<std::string>{"#1", files[0].filename().string()})); // the header stays
        EXPECT_EQ(StoredPaths(), (std::vector<std::string>{files[0].string()}));
        EXPECT_EQ(vm->TotalDuplicatesSize(), 0U);
        EXPECT_EQ(vm->ProgressBarVisibility(), Platform::Visibility::Visible);
        // The recycle bin mode appears in the log as "Default", not under its setting's name.
        EXPECT_TRUE(Logged(mode == SettingsModel::DeletionMode::Permanent ? "Deletion mode: PermanentDelete"
                                                                            : "Deletion mode: Default"));
        for (std::size_t i = 1; i < files.size(); ++i) {
            EXPECT_FALSE(fs::exists(files[i]));
            const auto name = files[i].filename().string();
            EXPECT_EQ(fs::exists(TrashFiles() / name), mode == SettingsModel::DeletionMode::RecycleBin) << name;
            EXPECT_EQ(fs::exists(TrashInfo() / (name + ".trashinfo")), mode == SettingsModel::DeletionMode::RecycleBin);
        }
        EXPECT_TRUE(fs::exists(files[0]));
    }
}

// Goes through the deletion twice: refused, which must leave all files, then accepted, which must
// empty the disk, the store and the page.
TEST_F(FilesTest, DeletingEveryFileRowResetsThePageAndEveryRecordOfAPathGoes) {
    auto files = WriteSetOfFour();
    Settings([](SettingsModel& s) { s.DeletionPromptMode = SettingsModel::DeletionPrompt::Disable; });
    auto vm = ScanPage({tree_.Path() / "A"});
    // The same path recorded twice: deleting the file takes both records.
    auto records = db_->GetFileContentModels();
    std::vector<DataModel::Model::FileContentModel> again{records[1]};
    // The copy still carries the ID of the record it was taken from; it is cleared so that the
    // store receives a second record with the same path.
    again[0].ID = 0;
    ASSERT_TRUE(db_->AddFiles(again));
    Run(vm->SelectionCommand, std::string("selectAll"));
    // Every copy of the set is checked: asked although prompts are off, and nothing goes
    // without the answer.
    dialogs_->Enqueue(ContentDialogResult::Secondary);
    Run(vm->DeleteDuplicatesCommand);
    ASSERT_EQ(dialogs_->Shown.size(), 1U);
    // The number in the text counts sets, not files: four checked files make one whole set.
    EXPECT_NE(dialogs_->Shown[0].Content.find(Shared::Utility::FormatResourceString("WholeSetsCheckedText", {"1"})),
              std::string::npos);
    for (auto& f : files) EXPECT_TRUE(fs::exists(f));
    dialogs_->Enqueue(ContentDialogResult::Primary);
    dialogs_->Enqueue(ContentDialogResult::Primary); // the count
    Run(vm->DeleteDuplicatesCommand);
    for (auto& f : files) EXPECT_FALSE(fs::exists(f));
    // Five records existed for four files, so an empty store shows that the extra record of the
    // doubled path went as well. The page is then back at its start: no rows, no folders and the
    // folder view enabled.
    EXPECT_TRUE(db_->GetFileContentModels().empty());
    EXPECT_TRUE(vm->FileContentModels()->empty());
    EXPECT_TRUE(vm->FolderList()->empty());
    EXPECT_TRUE(vm->IsFolderViewEnabled());
}

TEST_F(FilesTest, ALibraryListIsNotResetWhenEveryFileIsDeleted) {
    // The $HOME in the user-dirs file below then leads into this test's tree, so the scan finds
    // the files written here. It has to be in place before the library scan starts.
    ScopedHome home(tree_.Path());
    tree_.Write(".config/user-dirs.dirs",
                "XDG_PICTURES_DIR=\"$HOME/pics\"\nXDG_MUSIC_DIR=\"$HOME/tunes\"\nXDG_VIDEOS_DIR=\"$HOME/films\"\n");
    // The two copies lie in different library folders, so the single set expected below shows that
    // the folders are scanned together.
    tree_.Write("pics/one.mp3", Bytes(9000, 'l'));
    tree_.Write("films/two.mp3", Bytes(9000, 'l'));
    Settings([](SettingsModel& s) {
        s.DeletionPromptMode = SettingsModel::DeletionPrompt::Disable;
        s.Deletion = SettingsModel::DeletionMode::Permanent;
    });
    auto vm = MakePage(std::make_shared<Services::UserLibraryScanComponentService>());
    vm->CheckIsUserLibraryScan();
    // The library check is started by a plain call and not through Run, so the queued work has to
    // be driven to its end here before the rows can be read.
    dispatcher_->RunUntilIdle();
    ASSERT_EQ(Rows(*vm), (std::vector<std::string>{"#1", "one.mp3", "+two.mp3"}));
    Run(vm->SelectionCommand, std::string("selectAll"));
    dialogs_->Enqueue(ContentDialogResult::Primary); // every copy checked
    dialogs_->Enqueue(ContentDialogResult::Primary); // the count
    Run(vm->DeleteDuplicatesCommand);
    EXPECT_TRUE(Rows(*vm).empty()); // a header without files goes too
    // Here the page differs from one filled from a chosen folder: although the list is empty, the
    // folder view stays disabled and the clear button remains available.
    EXPECT_FALSE(vm->IsFolderViewEnabled());
    EXPECT_TRUE(vm->ClearButtonEnabled());
}

// Spoils the three checked files in three ways after the scan, then deletes. A missing file only
// leaves the list, while a changed one counts as a failure. The review link is set so that a
// rating prompt would be possible, which gives its absence a meaning.
TEST_F(FilesTest, AFileThatCannotBeDeletedKeepsItsCheckedRowAndRecordAndTheUserIsTold) {
    ::setenv("VELMORA_APP_REVIEW_LINK", "https://store.example/review", 1);
    auto files = WriteSetOfFour();
    Settings([](SettingsModel& s) {
        s.DeletionPromptMode = SettingsModel::DeletionPrompt::Disable;
        s.Deletion = SettingsModel::DeletionMode::Permanent;
    });
    auto vm = ScanPage({tree_.Path() / "A"});
    fs::remove(files[1]);                                   // gone behind the program's back
    tree_.Write("A/" + files[2].filename().string(), "now different and shorter"); // no longer a copy
    // Size and content are still those of a copy here; the newer write time alone must be enough
    // to keep the file.
    fs::last_write_time(files[3], fs::file_time_type::clock::now() + std::chrono::hours(1)); // touched since
    progress_.clear();
    RecordProgress(*vm);
    Run(vm->DeleteDuplicatesCommand);
    // Progress counts the files handled, not the files deleted, so it reaches 100 although nothing
    // was erased.
    EXPECT_EQ(progress_, (std::vector<double>{0, 33, 66, 100}));
    // The file that is gone leaves the list and the store; the two changed ones stay checked.
    EXPECT_EQ(Rows(*vm), (std::vector<std::string>{"#1", files[0].filename().string(), "+" + files[2].filename().string(),
                                                   "+" + files[3].filename().string()}));
    EXPECT_EQ(vm->TotalDuplicatesSize(), 2U * 9000U); // the listed sizes of the two left checked
    EXPECT_EQ(StoredPaths(), (std::vector<std::string>{files[0].string(), files[2].string(), files[3].string()}));
    EXPECT_TRUE(fs::exists(files[2]));
    EXPECT_TRUE(fs::exists(files[3]));
    EXPECT_TRUE(Logged("File no longer exists, removed from the list: " + files[1].string()));
    for (std::size_t i = 2; i < 4; ++i) EXPECT_TRUE(Logged("Tried to delete file: " + files[i].string()));
    // One failure dialog, no "deleted" dialog and no rating prompt.
    ASSERT_EQ(dialogs_->Shown.size(), 1U);
    EXPECT_EQ(dialogs_->Shown[0].Title, "Some files could not be deleted.");
    // Three files were checked and two could not be deleted; the missing one is part of the total
    // but not of the failures.
    EXPECT_NE(dialogs_->Shown[0].Content.find("2 of 3"), std::string::npos);
}

TEST_F(FilesTest, AFailureNamingAnOddFolderIsEscapedOnceInTheLogAndPlainInTheDialog) {
    auto files = WriteSetOfFour();
    Settings([](SettingsModel& s) { s.DeletionPromptMode = SettingsModel::DeletionPrompt::Disable; });
    auto vm = ScanPage({tree_.Path() / "A"});
    // A trash folder that cannot be made, below a folder whose name holds a backslash and a line feed.
    const auto home = tree_.MakeDir("x\\y\nz");
    tree_.Write("x\\y\nz/Trash", "not a folder");
    // Copied into a string, because the pointer from getenv may no longer be valid once setenv has
    // changed the variable.
    const std::string saved = std::getenv("XDG_DATA_HOME");
    ::setenv("XDG_DATA_HOME", home.c_str(), 1);
    Run(vm->DeleteDuplicatesCommand);
    ::setenv("XDG_DATA_HOME", saved.c_str(), 1);
    // The checks come after the variable is restored: a failing ASSERT leaves the test body at
    // once, and later tests would otherwise inherit the unusable trash folder.
    for (const auto& f : files) EXPECT_TRUE(fs::exists(f)) << f;
    const std::string trash = (home / "Trash").string();
    ASSERT_EQ(dialogs_->Shown.size(), 1U);
    EXPECT_EQ(dialogs_->Shown[0].Title, "Some files could not be deleted.");
    EXPECT_NE(dialogs_->Shown[0].Content.find("'" + trash + "'"), std::string::npos) << dialogs_->Shown[0].Content;
    EXPECT_TRUE(Logged("'" + Platform::Log::Escaped(trash) + "'"));
    // The backslash in the name makes a second escaping visible, since it would escape again the
    // backslashes that the first one wrote.
    EXPECT_FALSE(Logged(Platform::Log::Escaped(Platform::Log::Escaped(trash))));
}

TEST_F(FilesTest, AFileChangedWhileTheScanRanIsKept) {
    auto files = WriteSetOfFour();
    Settings([](SettingsModel& s) { s.DeletionPromptMode = SettingsModel::DeletionPrompt::Disable; });
    auto vm = MakePage();
    AddFolder(*vm, tree_.Path() / "A");
    // Touched once the walk has begun: each may have been read before or after the change.
    bool touched = false;
    vm->PropertyChanged.Subscribe([&](Platform::ObservableObject*, const std::string& name) {
        // Acts on the first progress change only. The flag is set before the files are touched, so
        // later changes of the progress leave their times alone.
        if (name != "ScanProgress" || touched) return;
        touched = true;
        for (const auto& f : files) fs::last_write_time(f, fs::file_time_type::clock::now());
    });
    Run(vm->ScanFoldersCommand);
    // Without this the test could pass although no file was touched during the scan. The five rows
    // checked next, a header and four files, show that the set is still listed; only the deletion
    // holds back.
    ASSERT_TRUE(touched);
    ASSERT_EQ(Rows(*vm).size(), 5U);
    dialogs_->Enqueue(ContentDialogResult::Primary); // the failure dialog
    Run(vm->DeleteDuplicatesCommand);
    for (const auto& f : files) EXPECT_TRUE(fs::exists(f)) << f;
    ASSERT_EQ(dialogs_->Shown.size(), 1U);
    EXPECT_EQ(dialogs_->Shown[0].Title, "Some files could not be deleted.");
}

TEST_F(FilesTest, ARowCheckedWhileTheDeletionRunsKeepsTheProgressWithinAHundred) {
    auto files = WriteSetOfFour();
    Settings([](SettingsModel& s) { s.DeletionPromptMode = SettingsModel::DeletionPrompt::Disable; });
    auto vm = ScanPage({tree_.Path() / "A"});
    ASSERT_EQ(Rows(*vm).size(), 5U);
    // The row object is kept, not its index, so that it can be checked from within the handler and
    // looked at again after the list has shrunk.
    auto first = vm->FileContentModels()->At(1);
    ASSERT_FALSE(first->FileChecked());
    progress_.clear();
    RecordProgress(*vm);
    // The user checks the first file once the deletion of the others has begun.
    vm->PropertyChanged.Subscribe([&](Platform::ObservableObject*, const std::string& name) {
        // The opening 0 is skipped, so the check falls at 33, when one of the three files has been
        // handled.
        if (name == "ScanProgress" && vm->ScanProgress() > 0) first->SetFileChecked(true);
    });
    Run(vm->DeleteDuplicatesCommand);
    // The total stays at the three files checked at the start. Counting the late one against it
    // would give 4 * 100 / 3 = 133.
    EXPECT_EQ(progress_, (std::vector<double>{0, 33, 66, 100}));
    // The first file, checked once the others were on their way, is never deleted on the
    // strength of copies that go in the same run: the last copy stays.
    EXPECT_TRUE(fs::exists(files[0]));
    for (std::size_t i = 1; i < files.size(); ++i) EXPECT_FALSE(fs::exists(files[i])) << files[i];
    EXPECT_TRUE(first->FileChecked());
}

// Takes the forged names through adding, scanning, deleting, saving, loading and viewing, so that
// each log entry that carries a path is written at least once. Each must keep its line feed
// escaped and so stay one line.
TEST_F(FilesTest, NamesFromTheDiskAndFromAResultsFileCannotForgeALogLine) {
    // A folder and a file whose names carry a line feed followed by what looks like a line.
    const std::string forged = "\n27-12-2026 10:00:00 [Error] forged";
    const auto folder = tree_.Path() / ("A" + forged);
    const auto kept = tree_.Write(folder.filename().string() + "/one.bin", Bytes(9000, 'f'));
    const auto gone = tree_.Write(folder.filename().string() + "/two" + forged + ".bin", Bytes(9000, 'f'));
    Settings([](SettingsModel& s) { s.DeletionPromptMode = SettingsModel::DeletionPrompt::Disable; });
    auto vm = ScanPage({folder});
    ASSERT_EQ(Rows(*vm).size(), 3U);
    tree_.Write(folder.filename().string() + "/two" + forged + ".bin", Bytes(9000, 'g')); // no longer a copy
    dialogs_->Enqueue(ContentDialogResult::Primary); // the failure dialog
    Run(vm->DeleteDuplicatesCommand);
    TempDir saved;
    const auto results = saved.Path() / ("scan" + forged + ".JQFR");
    pickers_->Enqueue(results.string());
    Run(vm->SaveResultsCommand);
    pickers_->Enqueue(results.string());
    Run(vm->LoadResultsCommand);
    // Fetched after the results were loaded, so it is a row of the loaded list: the header is row
    // 0, one.bin row 1 and the forged name row 2.
    auto row = vm->FileContentModels()->At(2);
    fs::remove(gone);
    Run(row->ViewFileCommand(), row); // the file is gone: "File not found: " with its path
    Run(row->ViewFolderCommand(), row);

    // Shows that each of these entries was really written; otherwise the search for forged lines
    // below would prove nothing about them.
    for (const auto* start : {"Added folder: ", "Refreshed token for folder: ", "Tried to delete file: ",
                              "Duplicate results saved: ", "Duplicate results loaded: ", "File not found: ",
                              "Error viewing folder of duplicate: "})
        EXPECT_TRUE(Logged(start)) << start;
    EXPECT_TRUE(Logged("\\n27-12-2026 10:00:00 [Error] forged"));
    // rfind with position 0 can match only at the start of the line, so the forged text may appear
    // inside an entry but must not begin one.
    for (const auto& line : LogLines()) EXPECT_NE(line.rfind("27-12-2026 10:00:00 [Error] forged", 0), 0U) << line;
    EXPECT_TRUE(fs::exists(kept));
}

TEST_F(FilesTest, TheRatingPromptFollowsADeletionOnlyWhenItCanOpenTheReviewPage) {
    struct Case {
        bool rated;
        const char* link;
        // The texts expected after the deletion, in order; empty means that no dialog appears at
        // all.
        std::vector<std::string> dialogs;
    };
    // With a usable link the rating decides: a user who has rated sees nothing, another gets the
    // prompt and, after Primary, the thanks. With an empty or unusable link the plain count is
    // shown, whether or not the user has rated.
    const std::vector<Case> cases = {
        {true, "https://store.example/review", {}},
        {false, "https://store.example/review", {R("DeletionDoneText"), R("HighFiveText")}},
        {false, "", {"Files deleted: 1."}},
        {true, "not an address", {"Files deleted: 1."}},
    };
    for (const auto& c : cases) {
        TempDir tree;
        tree.Write("A/one.bin", Bytes(9000, 'r'));
        tree.Write("A/two.bin", Bytes(9000, 'r'));
        Settings([](SettingsModel& s) { s.DeletionPromptMode = SettingsModel::DeletionPrompt::Disable; });
        Shared::CoreAppSettings::SetUserRated(c.rated);
        ::setenv("VELMORA_APP_REVIEW_LINK", c.link, 1);
        auto vm = ScanPage({tree.Path() / "A"});
        dialogs_->Shown.clear();
        if (!c.dialogs.empty()) {
            dialogs_->Enqueue(ContentDialogResult::Primary); // yes, rate it; or OK to the count
            dialogs_->Enqueue(ContentDialogResult::None);
        }
        Run(vm->DeleteDuplicatesCommand);
        EXPECT_FALSE(fs::exists(tree.Path() / "A/two.bin"));
        EXPECT_EQ(DialogContents(), c.dialogs) << c.link;
        EXPECT_TRUE(unhandled_.empty());
    }
}

TEST_F(FilesTest, BackupKeepsSameNamedFilesAndTellsOfFailures) {
    auto files = WriteSetOfFour();
    // The target lies beside "A", not in it, so the file placed there is no part of the scan.
    auto backup = tree_.MakeDir("backup");
    const auto taken = files[1].filename().string();
    tree_.Write("backup/" + taken, "already here");
    auto vm = ScanPage({tree_.Path() / "A"});
    // Removed after the scan, so its row is still checked and its copy must fail while the other
    // two succeed.
    fs::remove(files[3]);
    pickers_->Enqueue(backup.string());
    dialogs_->Enqueue(ContentDialogResult::Primary);
    messages_->Entries.clear();
    Run(vm->BackupCommand);
    EXPECT_EQ(ReadFile(backup / taken), "already here");
    const auto stem = files[1].stem().string();
    // The name is taken by a different file, which must survive; numbering of the copies starts at
    // 2.
    EXPECT_EQ(ReadFile(backup / (stem + " (2).bin")), Bytes(9000, 's'));
    EXPECT_TRUE(fs::exists(backup / files[2].filename()));
    EXPECT_TRUE(Logged("Tried to backup file: " + files[3].string()));
    ASSERT_EQ(dialogs_->Shown.size(), 1U);
    EXPECT_EQ(dialogs_->Shown[0].Title, "Some files could not be backed up.");
    EXPECT_EQ(Rows(*vm).size(), 5U); // rows and checks untouched
    // A failed copy still counts as handled, so the progress reaches its end, and the last message
    // must report that work is over.
    EXPECT_EQ(vm->ScanProgress(), 100);
    EXPECT_FALSE(messages_->Entries.back().ScanInProgress);

    // Every copy made: the closing dialog.
    dialogs_->Shown.clear();
    Run(vm->SelectionCommand, std::string("unselectAll"));
    // Row 2 is files[1] again. Its plain name and "(2)" are both taken by now, so this copy
    // becomes "(3)".
    vm->FileContentModels()->At(2)->SetFileChecked(true);
    pickers_->Enqueue(backup.string());
    dialogs_->Enqueue(ContentDialogResult::Primary);
    Run(vm->BackupCommand);
    EXPECT_EQ(DialogContents(), (std::vector<std::string>{R("BackupDoneText")}));
    EXPECT_TRUE(fs::exists(backup / (stem + " (3).bin")));
}

// Opens a row's file and folder while the file exists and again once it is gone. Only the first
// pair may reach the launcher; the second is logged without a dialog.
TEST_F(FilesTest, OpeningAFileAndItsFolder) {
    auto files = WriteSetOfFour();
    auto vm = ScanPage({tree_.Path() / "A"});
    const auto row = vm->FileContentModels()->At(1);
    Run(row->ViewFileCommand(), row);
    Run(row->ViewFolderCommand(), row);
    // A parameter that is not a row must be ignored, so three runs give two requests.
    Run(row->ViewFileCommand(), std::string("not a row"));
    ASSERT_EQ(launcher_->Requests.size(), 2U);
    EXPECT_EQ(launcher_->Requests[0].Kind, "file");
    EXPECT_EQ(launcher_->Requests[0].Target, files[0].string());
    EXPECT_EQ(launcher_->Requests[1].Kind, "folder");
    EXPECT_EQ(launcher_->Requests[1].Target, (tree_.Path() / "A").string());
    EXPECT_EQ(launcher_->Requests[1].ItemsToSelect, (std::vector<std::string>{files[0].string()}));

    fs::remove(files[0]);
    Run(row->ViewFileCommand(), row);
    Run(row->ViewFolderCommand(), row);
    // Still the two requests from before: neither command may hand a missing file to the launcher,
    // not even to open the folder that still exists.
    EXPECT_EQ(launcher_->Requests.size(), 2U);
    EXPECT_TRUE(Logged("File not found: "));
    EXPECT_TRUE(Logged("Error viewing folder of duplicate: "));
    EXPECT_TRUE(dialogs_->Shown.empty());
}

} // namespace
} // namespace Velmora::Tests
