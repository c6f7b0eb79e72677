/*
 * Drives the empty-folder page through its commands, against real folders, a real store and
 * scripted picker, dialog and launcher hosts. A test builds a tree, Choose and Scan run the add
 * and scan commands, and Rows turns the shown list into text that can be compared. The same
 * outcome is then checked in the store, the log, the trash and the recorded scan states. A
 * scripted answer has to be queued before the command that asks for it, and Run has to follow the
 * command, because Execute alone may leave work pending.
 */
#include "Platform/Storage/StorageFolder.h"
#include "ViewModels/EmptyFolderScanPageVM.h"
#include "ViewModels/StoreAndDialogServices.h"

#include <filesystem>
#include <unistd.h>

using namespace Velmora;
using Models::FolderContentModelToDisplay;
using Platform::ContentDialogResult;
using Platform::Visibility;
using Platform::Storage::StorageFolder;
using ViewModels::EmptyFolderScanPageVM;
namespace fs = std::filesystem;

namespace {

class EmptyFolderScanPageVMTest : public Tests::PageServicesTest {
protected:
    void SetUp() override {
        // The base set-up comes first because creating the view model already touches the store:
        // it empties the folder rows.
        PageServicesTest::SetUp();
        vm_ = EmptyFolderScanPageVM::Create();
    }

    std::shared_ptr<StorageFolder> Folder(const fs::path& path) {
        return Tests::Await(StorageFolder::GetFolderFromPathAsync(path.string()));
    }
    // Chooses the folders through the picker, as the add button does.
    void Choose(std::initializer_list<fs::path> folders) {
        // Each folder gets its own answer, command and Run, so one pick is finished before the
        // next is queued. The list therefore keeps the order of the arguments.
        for (const auto& f : folders) {
            pickers_->Enqueue(f.string());
            vm_->AddFolderCommand->Execute({});
            Run();
        }
    }
    void Scan() {
        vm_->ScanFoldersCommand->Execute({});
        Run();
    }
    // Each row as "#n" for a header or "name" / "name✓" for a folder row.
    std::vector<std::string> Rows() const {
        std::vector<std::string> rows;
        // The list is null until a scan has filled it, so call this only after Scan.
        for (const auto& r : *vm_->FolderContentModels()) {
            // A positive serial count marks a header; folder rows are told apart only by not
            // having one.
            if (r->FolderSerialCount > 0) rows.push_back("#" + std::to_string(r->FolderSerialCount));
            else rows.push_back(r->Name.value_or("?") + (r->IsChecked ? "\u2713" : ""));
        }
        return rows;
    }
    // Returns null when no row has the name, for example once the folder was deleted. Callers that
    // dereference the result directly rely on the row still being listed.
    std::shared_ptr<FolderContentModelToDisplay> RowNamed(const std::string& name) const {
        for (const auto& r : *vm_->FolderContentModels())
            if (r->Name == name) return r;
        return nullptr;
    }
    // Only 1 takes the singular, so an empty result reads "0 empty folders found".
    std::string Count(int n) const { return n == 1 ? "1 empty folder found" : std::to_string(n) + " empty folders found"; }
    // Needs XDG_DATA_HOME to be set, since a path cannot be built from a null pointer. Trashed
    // items lie in the "files" folder of the trash, under their own names when nothing there
    // clashes.
    fs::path Trash() const { return fs::path(std::getenv("XDG_DATA_HOME")) / "Trash" / "files"; }

    std::shared_ptr<EmptyFolderScanPageVM> vm_;
};

TEST_F(EmptyFolderScanPageVMTest, ANewPageEmptiesTheStoreAndWaitsForFolders) {
    std::vector<DataModel::Model::FolderContentModel> left(1);
    left[0].Path = "/t/old";
    db_->AddFolders(left);
    // The fixture's page was created before the old row was stored, so a second page is needed to
    // show that creation removes it.
    auto vm = EmptyFolderScanPageVM::Create();
    EXPECT_TRUE(db_->GetFolderContentModels().empty());
    // Null means that no scan has run; a scan that finds nothing gives an empty list instead.
    EXPECT_EQ(vm->FolderContentModels(), nullptr);
    EXPECT_FALSE(vm->TotalEmptyFoldersCount().has_value());
    ASSERT_NE(vm->FolderList(), nullptr);
    EXPECT_TRUE(vm->FolderList()->empty());
    EXPECT_TRUE(vm->IsFolderViewEnabled());
    EXPECT_FALSE(vm->SortButtonEnabled() || vm->ClearButtonEnabled() || vm->IsAnalyzing());

    // Nothing chosen: the scan does nothing.
    vm->ScanFoldersCommand->Execute({});
    Run();
    EXPECT_EQ(vm->FolderContentModels(), nullptr);
    // No state message at all, whereas a scan that starts sends true and then false.
    EXPECT_TRUE(states_->States.empty());
}

TEST_F(EmptyFolderScanPageVMTest, ChoosingFoldersKeepsOneEntryPerExactPath) {
    auto upper = tree_.MakeDir("A");
    auto lower = tree_.MakeDir("a");
    // The repeated path is dropped, but "A" and "a" both stay because paths are compared with
    // case. The file system under the test must tell the two apart as well.
    Choose({upper, upper, lower});
    pickers_->Enqueue(std::nullopt); // cancelled
    vm_->AddFolderCommand->Execute({});
    Run();
    // Neither the cancelled picker nor a null folder may add an entry, so the count stays at two.
    vm_->ProcessFolder(nullptr);
    ASSERT_EQ(vm_->FolderList()->size(), 2U);
    auto first = (*vm_->FolderList())[0];
    EXPECT_EQ(first->FolderPath, upper.string());
    EXPECT_EQ(first->FolderName, "A");
    EXPECT_TRUE(first->IsDeepScanEnabled);
    first->RemoveFolderCommand->Execute(std::any(first));
    // The command takes any value; one of another type must be ignored and not remove the
    // remaining folder.
    first->RemoveFolderCommand->Execute(std::any(std::string("not a folder")));
    ASSERT_EQ(vm_->FolderList()->size(), 1U);
    EXPECT_EQ((*vm_->FolderList())[0]->FolderPath, lower.string());
}

TEST_F(EmptyFolderScanPageVMTest, ScanListsEachEmptyFolderUnderItsOwnNumber) {
    auto a = tree_.MakeDir("A");
    tree_.MakeDir("A/B");
    tree_.MakeDir("A/C/D");
    tree_.Write("A/E/file.txt", "x");
    Choose({a});
    Scan();
    // C holds D and E holds a file, so only B and D count as empty. Each gets a header of its own
    // and starts out checked, which makes four rows for two folders.
    EXPECT_EQ(Rows(), (std::vector<std::string>{"#1", "B\u2713", "#2", "D\u2713"}));
    EXPECT_EQ(vm_->TotalEmptyFoldersCount(), Count(2));
    auto d = RowNamed("D");
    EXPECT_EQ(d->Path, (a / "C" / "D").string());
    EXPECT_TRUE(d->AccessKey.has_value());
    EXPECT_TRUE(vm_->SortButtonEnabled() && vm_->ClearButtonEnabled());
    EXPECT_FALSE(vm_->IsAnalyzing());
    EXPECT_FALSE(vm_->IsFolderViewEnabled());
    EXPECT_EQ(vm_->FolderListVisibility(), Visibility::Collapsed);
    EXPECT_EQ(states_->States, (std::vector<bool>{true, false}));

    // A row's view command opens its folder in the file manager.
    d->ViewFolderCommand->Execute(std::any(d));
    Run();
    ASSERT_EQ(launcher_->Requests.size(), 1U);
    EXPECT_EQ(launcher_->Requests[0].Kind, "folder");
    EXPECT_EQ(launcher_->Requests[0].Target, (a / "C" / "D").string());
}

TEST_F(EmptyFolderScanPageVMTest, AFolderInsideAnotherChosenFolderIsWalkedOnce) {
    auto a = tree_.MakeDir("A");
    auto c = tree_.MakeDir("A/C");
    tree_.MakeDir("A/C/D");
    auto full = tree_.MakeDir("F");
    tree_.Write("F/file.txt", "x");
    // The inner folder is chosen before its parent, so the exclusion cannot depend on the parent
    // coming first.
    Choose({c, a, full});
    Scan();
    EXPECT_TRUE((*vm_->FolderList())[0]->Exclude);
    EXPECT_FALSE((*vm_->FolderList())[1]->Exclude);
    // A/C is covered by the walk of A. Without the exclusion D would be listed twice, and F adds
    // nothing because it holds a file.
    EXPECT_EQ(Rows(), (std::vector<std::string>{"#1", "D\u2713"}));
    EXPECT_EQ(vm_->TotalEmptyFoldersCount(), Count(1));
}

TEST_F(EmptyFolderScanPageVMTest, AScanWithoutEmptyFoldersShowsAZeroCount) {
    tree_.Write("A/file.txt", "x");
    Choose({tree_.Path() / "A"});
    Scan();
    EXPECT_TRUE(vm_->FolderContentModels()->empty());
    EXPECT_EQ(vm_->TotalEmptyFoldersCount(), Count(0));
    // Both buttons follow the finished scan, not the number of rows.
    EXPECT_TRUE(vm_->SortButtonEnabled() && vm_->ClearButtonEnabled());
}

TEST_F(EmptyFolderScanPageVMTest, AFailingScanLeavesThePageUsable) {
    auto a = tree_.MakeDir("A");
    tree_.MakeDir("A/B");
    Choose({a});
    // Moving the chosen folder away after it was picked leaves a path that no longer exists, which
    // makes the scan fail.
    fs::rename(a, tree_.Path() / "moved");
    Scan();
    ASSERT_EQ(unhandled_.size(), 1U); // the failure still reaches the handler
    EXPECT_FALSE(vm_->IsAnalyzing());
    EXPECT_TRUE(vm_->IsFolderViewEnabled());
    // The closing false must be sent on failure too, or listeners would go on believing that a
    // scan is running.
    EXPECT_EQ(states_->States, (std::vector<bool>{true, false}));

    fs::rename(tree_.Path() / "moved", a);
    Scan();
    EXPECT_EQ(unhandled_.size(), 1U);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"#1", "B\u2713"}));
}

TEST_F(EmptyFolderScanPageVMTest, AfterAFailedScanASubfolderWhoseParentWasRemovedIsWalked) {
    auto a = tree_.MakeDir("A");
    auto c = tree_.MakeDir("A/C");
    tree_.MakeDir("A/C/D");
    Choose({a, c});
    fs::rename(a, tree_.Path() / "moved");
    Scan();
    ASSERT_EQ(unhandled_.size(), 1U);
    ASSERT_TRUE(vm_->IsFolderViewEnabled());
    fs::rename(tree_.Path() / "moved", a);
    // With A gone from the list, A/C has no chosen parent. An exclusion left over from the failed
    // scan would leave nothing to walk, and D would be missing.
    vm_->RemoveFolder(std::any((*vm_->FolderList())[0]));
    Scan();
    EXPECT_FALSE((*vm_->FolderList())[0]->Exclude);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"#1", "D\u2713"}));
}

TEST_F(EmptyFolderScanPageVMTest, DeletionMovesCheckedFoldersToTheTrashLastRowFirst) {
    for (auto n : {"W", "X", "Y", "Z"}) tree_.MakeDir(std::string("A/") + n);
    Choose({tree_.Path() / "A"});
    Scan();
    std::vector<double> progress;
    vm_->PropertyChanged.Subscribe([&](Platform::ObservableObject*, const std::string& name) {
        if (name == "ScanProgress") progress.push_back(vm_->ScanProgress());
    });

    // Nothing checked: only the progress 0 and the progress bar.
    for (auto& r : *vm_->FolderContentModels()) r->IsChecked = false;
    // Progress is moved off 0 first, because setting a value it already has raises no notification
    // and the expected 0 would not be recorded.
    vm_->SetScanProgress(50);
    vm_->SetProgressBarVisibility(Visibility::Collapsed);
    progress.clear();
    vm_->DeleteEmptyFoldersCommand->Execute({});
    Run();
    EXPECT_EQ(progress, (std::vector<double>{0}));
    EXPECT_EQ(vm_->ProgressBarVisibility(), Visibility::Visible);
    EXPECT_EQ(vm_->FolderContentModels()->size(), 8U);

    for (auto n : {"W", "Y", "Z"}) RowNamed(n)->IsChecked = true;
    vm_->SetScanProgress(50);
    progress.clear();
    vm_->DeleteEmptyFoldersCommand->Execute({});
    Run();
    // Three checked folders give steps of a third, cut to whole numbers: 33, 66 and 100.
    EXPECT_EQ(progress, (std::vector<double>{0, 33, 66, 100}));
    // The headers of the deleted folders go with them, and the count follows.
    EXPECT_EQ(Rows(), (std::vector<std::string>{"#2", "X"}));
    EXPECT_EQ(vm_->TotalEmptyFoldersCount(), Count(1));
    for (auto n : {"W", "Y", "Z"}) {
        EXPECT_FALSE(fs::exists(tree_.Path() / "A" / n)) << n;
        EXPECT_TRUE(fs::is_directory(Trash() / n)) << n;
    }
    ASSERT_EQ(db_->GetFolderContentModels().size(), 1U);

    vm_->SortFoldersByName();
    // Sorting numbers the rows afresh, so #2 becomes #1, and X is checked again although it was
    // unchecked before the deletion.
    EXPECT_EQ(Rows(), (std::vector<std::string>{"#1", "X\u2713"}));
    EXPECT_EQ(vm_->TotalEmptyFoldersCount(), Count(1));
}

TEST_F(EmptyFolderScanPageVMTest, AFolderCheckedWhileTheDeletionRunsKeepsTheProgressWithinAHundred) {
    for (auto n : {"P", "Q", "R"}) tree_.MakeDir(std::string("A/") + n);
    Choose({tree_.Path() / "A"});
    Scan();
    RowNamed("P")->IsChecked = false;
    std::vector<double> progress;
    vm_->PropertyChanged.Subscribe([&](Platform::ObservableObject*, const std::string& name) {
        if (name != "ScanProgress") return;
        progress.push_back(vm_->ScanProgress());
        auto p = RowNamed("P");
        // Waiting for a value above 0 puts the check after the first deletion, when the total of
        // two is already fixed. P may have left the list by a later notification, hence the null
        // test.
        if (p && vm_->ScanProgress() > 0) p->IsChecked = true; // checked by the user meanwhile
    });
    vm_->DeleteEmptyFoldersCommand->Execute({});
    Run();
    // Q and R make a total of two, so the steps are 50 and 100. P becomes a third deletion, which
    // uncapped would give 150; held at 100 it changes nothing and raises no further notification.
    EXPECT_EQ(progress, (std::vector<double>{50, 100})); // 0 was shown already
    EXPECT_FALSE(fs::exists(tree_.Path() / "A" / "P"));
}

TEST_F(EmptyFolderScanPageVMTest, AFolderThatChangedSinceTheScanStaysListedAndChecked) {
    tree_.MakeDir("A/Gained");
    tree_.MakeDir("A/Gone");
    tree_.MakeDir("A/Plain");
    Choose({tree_.Path() / "A"});
    Scan();
    // One folder gains a file and another vanishes, so each fails for a different reason, while
    // Plain shows that the run carries on past failures.
    auto gained = tree_.Write("A/Gained/new.txt", "keep me");
    fs::remove(tree_.Path() / "A" / "Gone");
    vm_->DeleteEmptyFoldersCommand->Execute({});
    Run();
    EXPECT_EQ(Rows(), (std::vector<std::string>{"#1", "Gained\u2713", "#2", "Gone\u2713"}));
    EXPECT_EQ(vm_->TotalEmptyFoldersCount(), Count(2));
    EXPECT_EQ(Tests::ReadFile(gained), "keep me");
    EXPECT_FALSE(fs::exists(tree_.Path() / "A" / "Plain"));
    EXPECT_EQ(db_->GetFolderContentModels().size(), 2U);
    for (auto n : {"Gained", "Gone"})
        EXPECT_EQ(LogLinesWith("[Information] Tried to delete folder: " + (tree_.Path() / "A" / n).string()).size(), 1U) << n;
    EXPECT_EQ(LogLinesWith("[Error] The folder is no longer empty.").size(), 1U);
    // One error for each failed folder: the one above for Gained, the other for Gone.
    EXPECT_EQ(LogLinesWith("[Error]").size(), 2U);
}

TEST_F(EmptyFolderScanPageVMTest, ClearAsksAndOnlyThePrimaryAnswerClears) {
    tree_.MakeDir("A/B");
    Choose({tree_.Path() / "A"});
    Scan();
    // Keeps the list object itself, to compare by identity after the clear.
    const auto rows = vm_->FolderContentModels();
    for (auto answer : {ContentDialogResult::None, ContentDialogResult::Secondary}) {
        dialogs_->Enqueue(answer);
        vm_->ClearAllCommand->Execute({});
        Run();
        EXPECT_EQ(vm_->FolderList()->size(), 1U);
        EXPECT_TRUE(vm_->SortButtonEnabled() && vm_->ClearButtonEnabled());
        EXPECT_EQ(db_->GetFolderContentModels().size(), 1U);
    }
    dialogs_->Enqueue(ContentDialogResult::Primary);
    vm_->ClearAllCommand->Execute({});
    Run();
    EXPECT_EQ(dialogs_->Shown.size(), 3U);
    EXPECT_TRUE(vm_->FolderList()->empty());
    EXPECT_TRUE(vm_->IsFolderViewEnabled());
    EXPECT_EQ(vm_->FolderListVisibility(), Visibility::Visible);
    EXPECT_FALSE(vm_->SortButtonEnabled() || vm_->ClearButtonEnabled());
    EXPECT_TRUE(db_->GetFolderContentModels().empty());
    // Clearing empties the chosen folders and the store, but the shown rows and their count stay
    // as they were.
    EXPECT_EQ(vm_->FolderContentModels(), rows);
    EXPECT_EQ(vm_->TotalEmptyFoldersCount(), Count(1));
}

TEST_F(EmptyFolderScanPageVMTest, SortsClearsAndDeletionsWaitForARunningDeletion) {
    for (auto n : {"P", "Q"}) tree_.MakeDir(std::string("A/") + n);
    Choose({tree_.Path() / "A"});
    Scan();
    std::weak_ptr<EmptyFolderScanPageVM> weak = vm_;
    // Run is left out on purpose, so the deletion is still under way when the other commands
    // arrive.
    vm_->DeleteEmptyFoldersCommand->Execute({});
    ASSERT_TRUE(vm_->IsBusy()); // waiting for the file system
    vm_->SortByNameCommand->Execute({});
    vm_->SortByPathCommand->Execute({});
    vm_->ClearAllCommand->Execute({});
    vm_->DeleteEmptyFoldersCommand->Execute({});
    // The clear command did not even ask, and both folders with their headers are still listed.
    EXPECT_TRUE(dialogs_->Shown.empty());
    EXPECT_EQ(vm_->FolderContentModels()->size(), 4U);
    // The running deletion keeps the view model alive after the page lets it go.
    vm_.reset();
    EXPECT_FALSE(weak.expired());
    Run();
    // Once the deletion ends nothing may hold the view model any longer; a reference cycle would
    // show up here.
    EXPECT_TRUE(weak.expired());
    EXPECT_FALSE(fs::exists(tree_.Path() / "A" / "P"));
    EXPECT_FALSE(fs::exists(tree_.Path() / "A" / "Q"));
    EXPECT_TRUE(db_->GetFolderContentModels().empty());
    EXPECT_TRUE(unhandled_.empty());
}

// Permission tests: root reads and writes everywhere, so these run as an unprivileged user.
TEST_F(EmptyFolderScanPageVMTest, AFolderInAReadOnlyParentStaysListedUnprivileged) {
    if (::geteuid() == 0) GTEST_SKIP() << "root ignores folder permissions";
    tree_.MakeDir("A/Locked/Inner");
    tree_.MakeDir("A/Free");
    Choose({tree_.Path() / "A"});
    Scan();
    // Removing a folder needs write permission on its parent. With read and execute only, Inner
    // can still be found but not moved away.
    fs::permissions(tree_.Path() / "A" / "Locked", fs::perms::owner_read | fs::perms::owner_exec);
    vm_->DeleteEmptyFoldersCommand->Execute({});
    Run();
    EXPECT_EQ(Rows(), (std::vector<std::string>{"#2", "Inner\u2713"})); // the header of the deleted folder goes
    EXPECT_TRUE(fs::is_directory(tree_.Path() / "A" / "Locked" / "Inner"));
    EXPECT_EQ(LogLinesWith("[Information] Tried to delete folder: " + (tree_.Path() / "A/Locked/Inner").string()).size(), 1U);
    EXPECT_EQ(LogLinesWith("[Error]").size(), 1U);
}

TEST_F(EmptyFolderScanPageVMTest, AnUnreadableSubfolderIsSkippedAndTheRestWalkedUnprivileged) {
    if (::geteuid() == 0) GTEST_SKIP() << "root ignores folder permissions";
    tree_.MakeDir("A/B");
    auto closed = tree_.MakeDir("A/Closed");
    tree_.MakeDir("A/Closed/Hidden");
    tree_.MakeDir("A/Z/Inner");
    fs::permissions(closed, fs::perms::none);
    Choose({tree_.Path() / "A"});
    Scan();
    EXPECT_TRUE(unhandled_.empty());
    // Hidden cannot be seen, and Closed is not reported as empty either, since its content is
    // unknown. Inner, which sorts after it, shows that the walk went on.
    EXPECT_EQ(Rows(), (std::vector<std::string>{"#1", "B\u2713", "#2", "Inner\u2713"}));
    auto warnings = LogLinesWith("[Warning]");
    ASSERT_EQ(warnings.size(), 1U);
    EXPECT_NE(warnings[0].find("Skipped a folder that cannot be read: " + closed.string()), std::string::npos);
}

TEST_F(EmptyFolderScanPageVMTest, AFolderNameCannotForgeALogLine) {
    // The line break makes the rest of the folder name look like a log entry of its own. It holds
    // no slash, so it is still a single valid name.
    const std::string forged = "\n27-12-2026 10:00:00 [Error] forged";
    tree_.MakeDir("A/Gained" + forged);
    Choose({tree_.Path() / "A"});
    Scan();
    // The added file makes the deletion fail, which is what gets the folder name written to the
    // log.
    tree_.Write("A/Gained" + forged + "/new.txt", "keep me");
    vm_->DeleteEmptyFoldersCommand->Execute({});
    Run();
    EXPECT_EQ(LogLinesWith("[Information] Tried to delete folder: ").size(), 1U);
    // Searching backwards from position 0 matches only at the start of a line, so the text may
    // appear inside an entry but may not begin one.
    for (const auto& line : LogLines()) EXPECT_NE(line.rfind("27-12-2026 10:00:00 [Error] forged", 0), 0U) << line;
}

} // namespace
