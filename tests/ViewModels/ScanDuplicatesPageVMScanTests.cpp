/*
 * Drives the page through choosing folders, scanning, sorting, clearing and leaving it, with real
 * files in temporary folders and scripted pickers and dialogs. Commands run on a test dispatcher:
 * Run carries a command on until it finishes or waits for a dialog, while a bare Execute leaves it
 * at its first suspension, which is how overlapping commands are staged. Answers to dialogs are
 * queued before the command that asks for them, or given later to the open dialog. The record
 * store and the scan engine are shared by pages, so several tests check that one page does not
 * disturb another.
 */
#include "DuplicatePageTestSupport.h"

#include "Platform/Storage/StorageFolder.h"
#include "Services/UserLibraryScanComponentService.h"
#include "ViewModels/EmptyFolderScanPageVM.h"
#include "Support/ScopedHome.h"


namespace Velmora::Tests {
namespace {

using Platform::ContentDialogResult;
using Platform::Visibility;

// Two sets of three: x (10000 bytes) and y (12000 bytes), spread over A, A/sub and A/deep.
void WriteTwoSetsOfThree(const TempDir& tree) {
    tree.Write("A/x1.bin", Bytes(10000, 'x'));
    tree.Write("A/sub/x2.bin", Bytes(10000, 'x'));
    tree.Write("A/sub/x3.bin", Bytes(10000, 'x'));
    tree.Write("A/y1.bin", Bytes(12000, 'y'));
    tree.Write("A/y2.bin", Bytes(12000, 'y'));
    tree.Write("A/deep/y3.bin", Bytes(12000, 'y'));
    // Differs from both sets in size and content, so it must not show up: of the seven files six
    // are listed, which with two headers makes the 8 rows that later tests count.
    tree.Write("A/alone.bin", Bytes(11000, 'z'));
}

// The expected state of the page's controls. The constants below fill it by position, so the order
// of the fields matters: four of the six are plain bools and a swap would still compile.
struct Phase {
    bool folderView, analyzing;
    Visibility folders, progressBar;
    bool clear, sort;
};
// Uses EXPECT throughout, so one run reports every control that is off and not just the first.
void ExpectPhase(const ScanDuplicatesPageVM& vm, const Phase& p) {
    EXPECT_EQ(vm.IsFolderViewEnabled(), p.folderView);
    EXPECT_EQ(vm.IsAnalyzing(), p.analyzing);
    EXPECT_EQ(vm.FolderListVisibility(), p.folders);
    EXPECT_EQ(vm.ProgressBarVisibility(), p.progressBar);
    EXPECT_EQ(vm.ClearButtonEnabled(), p.clear);
    EXPECT_EQ(vm.SortButtonEnabled(), p.sort);
}
// The progress bar is expected to be visible together with the folder list, even though nothing is
// being analyzed yet.
constexpr Phase ChoosingFolders{true, false, Visibility::Visible, Visibility::Visible, false, false};
constexpr Phase Results{false, false, Visibility::Collapsed, Visibility::Collapsed, true, true};
// Results with no duplicate: nothing to sort, check or delete.
constexpr Phase NothingFound{false, false, Visibility::Collapsed, Visibility::Collapsed, true, false};

TEST_F(DuplicatePageTest, ANewPageEmptiesTheStoreAndAScanWithoutFoldersDoesNothing) {
    // Stands for a record left by an earlier page. It goes in before the page is made, because it
    // is the making of the page that empties the store.
    std::vector<DataModel::Model::FileContentModel> old(1);
    old[0].Path = "/old/record.bin";
    ASSERT_TRUE(db_->AddFiles(old));
    auto vm = MakePage();
    EXPECT_TRUE(db_->GetFileContentModels().empty());
    ASSERT_TRUE(vm->FolderList());
    EXPECT_TRUE(vm->FolderList()->empty());
    ExpectPhase(*vm, ChoosingFolders);
    EXPECT_EQ(vm->SortByNameCommand, nullptr);
    EXPECT_EQ(vm->SortByPathCommand, nullptr);
    for (auto& c : {vm->AddFolderCommand, vm->ScanFoldersCommand, vm->ClearAllCommand, vm->DeleteDuplicatesCommand,
                    vm->BackupCommand, vm->SortCommand, vm->SelectionCommand, vm->SaveResultsCommand, vm->LoadResultsCommand})
        EXPECT_NE(c, nullptr);

    // Drops whatever building the page sent, so the emptiness checked below speaks for the scan
    // command alone: without folders it does not even announce a start.
    messages_->Entries.clear();
    Run(vm->ScanFoldersCommand);
    EXPECT_TRUE(messages_->Entries.empty());
    ExpectPhase(*vm, ChoosingFolders);
}

TEST_F(DuplicatePageTest, AddingFolders) {
    auto a = tree_.MakeDir("A");
    auto excluded = tree_.MakeDir("E");
    auto inside = tree_.MakeDir("E/sub");
    DataModel::Model::ExcludeFolderModel model;
    model.ExcludeFolderPath = excluded.string();
    ASSERT_TRUE(db_->AddExcludedFolder(model));
    auto vm = MakePage();

    // The cases share one page and build on each other, so their order matters. Both the folder
    // list and the dialog count are running totals: the one dialog comes from the third case and
    // is still counted in the last two.
    struct Case {
        std::optional<fs::path> picked;
        std::vector<std::string> folders; // after the pick
        std::size_t dialogs;
    };
    const std::vector<Case> cases = {
        {a, {a.string()}, 0},
        {a, {a.string()}, 0},                            // the same folder again
        {excluded, {a.string()}, 1},                     // excluded: told, not added
        {inside, {a.string(), inside.string()}, 1},      // below an excluded folder: accepted
        {std::nullopt, {a.string(), inside.string()}, 1} // picker cancelled
    };
    for (const auto& c : cases) {
        // Queued for every case, though only the excluded folder uses an answer up.
        dialogs_->Enqueue(ContentDialogResult::Primary);
        AddFolder(*vm, c.picked);
        std::vector<std::string> folders;
        for (auto& f : *vm->FolderList()) folders.push_back(f->FolderPath);
        EXPECT_EQ(folders, c.folders) << c.picked.value_or("(cancelled)");
        EXPECT_EQ(dialogs_->Shown.size(), c.dialogs) << c.picked.value_or("(cancelled)");
    }
    EXPECT_EQ(dialogs_->Shown[0].Content, R("ExcludedFolderAdded"));
    EXPECT_TRUE(Logged("Added folder: " + a.string()));
    EXPECT_TRUE(vm->FolderList()->At(0)->IsDeepScanEnabled);
}

TEST_F(DuplicatePageTest, AFolderBelowAnotherChosenFolderIsScannedOnlyThroughIt) {
    auto a = tree_.MakeDir("A");
    auto b = tree_.MakeDir("A/B");
    auto c = tree_.MakeDir("A/B/C");
    tree_.Write("A/q1.bin", Bytes(9000, 'q'));
    tree_.Write("A/q2.bin", Bytes(9000, 'q'));
    tree_.Write("A/B/p1.bin", Bytes(9000, 'p'));
    tree_.Write("A/B/p2.bin", Bytes(9000, 'p'));
    tree_.Write("A/B/C/p3.bin", Bytes(9000, 'p'));
    auto vm = MakePage();
    for (auto& f : {a, b, c}) AddFolder(*vm, f);
    // With this off, the scan of A does not go down into B. B and C are still marked as covered by
    // A, so their three equal p files stay unfound, and only the q pair is listed.
    vm->FolderList()->At(0)->IsDeepScanEnabled = false; // A without its subfolders
    Run(vm->ScanFoldersCommand);
    EXPECT_FALSE(vm->FolderList()->At(0)->Exclude);
    EXPECT_TRUE(vm->FolderList()->At(1)->Exclude);
    EXPECT_TRUE(vm->FolderList()->At(2)->Exclude);
    EXPECT_EQ(Rows(*vm), (std::vector<std::string>{"#1", "q1.bin", "+q2.bin"})); // nothing of B or C

    // Once A is gone, B is a top folder again and its pair is found.
    auto again = MakePage();
    for (auto& f : {a, b}) AddFolder(*again, f);
    // Marks B while A is still there. The scan after A's removal therefore has to take the old
    // mark off again, not merely leave a fresh folder unmarked.
    again->FilterSelectedFolders();
    Run(again->FolderList()->At(0)->RemoveFolderCommand, again->FolderList()->At(0));
    ASSERT_EQ(again->FolderList()->size(), 1U);
    Run(again->ScanFoldersCommand);
    EXPECT_FALSE(again->FolderList()->At(0)->Exclude);
    // p3 lies in C and is reached through B, since a folder is added with its deep scan on.
    EXPECT_EQ(Rows(*again), (std::vector<std::string>{"#1", "p1.bin", "+p2.bin", "+p3.bin"}));

    // The walk up from a folder ends at the root.
    auto root = MakePage();
    // The parent of "/" is "/" itself, so a climb that waited for an empty parent would not end.
    // The models go straight into the list, and only the marking is run, because a scan would
    // start at the root of the file system.
    for (auto& path : {std::string("/"), tree_.Str()}) {
        auto model = std::make_shared<Models::FolderModel>();
        model->Folder = Await(Platform::Storage::StorageFolder::GetFolderFromPathAsync(path));
        model->FolderPath = path;
        root->FolderList()->Add(model);
    }
    root->FilterSelectedFolders();
    EXPECT_FALSE(root->FolderList()->At(0)->Exclude);
    EXPECT_TRUE(root->FolderList()->At(1)->Exclude);
}

TEST_F(DuplicatePageTest, AContentScanListsNumberedSetsWithTheAutomaticSelection) {
    WriteTwoSetsOfThree(tree_);
    struct Case {
        SettingsModel::DuplicatesAutoSelection selection;
        std::vector<std::string> rows;
        std::uint64_t size;
    };
    // The size counts checked files only. With the selection on, the first file of each set stays
    // unchecked, giving 2 * 10000 + 2 * 12000 = 44000; with it off nothing is checked and the size
    // is 0.
    const std::vector<Case> cases = {
        {SettingsModel::DuplicatesAutoSelection::Enable,
         {"#1", "y1.bin", "+y2.bin", "+y3.bin", "#2", "x1.bin", "+x2.bin", "+x3.bin"}, 2 * 10000 + 2 * 12000},
        {SettingsModel::DuplicatesAutoSelection::Disable,
         {"#1", "y1.bin", "y2.bin", "y3.bin", "#2", "x1.bin", "x2.bin", "x3.bin"}, 0},
    };
    for (const auto& c : cases) {
        Settings([&](SettingsModel& s) { s.DuplicatesSelection = c.selection; });
        auto vm = ScanPage({tree_.Path() / "A"});
        EXPECT_EQ(Rows(*vm), c.rows);
        EXPECT_EQ(vm->TotalDuplicatesSize(), c.size);
        EXPECT_EQ(vm->TotalDuplicateCount(), "Found 2 duplicate sets");
        EXPECT_EQ(vm->ScanProgress(), 100);
        ExpectPhase(*vm, Results); // the list stays: it has file rows
        EXPECT_EQ(vm->FolderList()->size(), 1U);
        ASSERT_FALSE(messages_->Entries.empty());
        EXPECT_TRUE(messages_->Entries.front().ScanInProgress);
        EXPECT_FALSE(messages_->Entries.back().ScanInProgress);
        // A header row carries only its number.
        const auto& header = vm->FileContentModels()->At(0);
        EXPECT_TRUE(header->IsDuplicateSetCompleted);
        EXPECT_FALSE(header->Path());
        EXPECT_FALSE(vm->FileContentModels()->At(1)->IsDuplicateSetCompleted);
        // File rows need this token, as it is what lets the row commands reach the file later on.
        EXPECT_FALSE(vm->FileContentModels()->At(1)->AccessKey.value_or("").empty());
    }
    EXPECT_TRUE(Logged("Found 2 duplicate sets"));
    EXPECT_TRUE(Logged("Duplicates size: "));
    EXPECT_TRUE(Logged("Progress: 100"));
}

TEST_F(DuplicatePageTest, TheSelectionMenuListsChosenFoldersThenEveryFolderOfAResult) {
    WriteTwoSetsOfThree(tree_);
    const auto a = (tree_.Path() / "A").string();
    const auto sub = (tree_.Path() / "A/sub").string();
    auto vm = MakePage();
    AddFolder(*vm, tree_.Path() / "A");
    AddFolder(*vm, tree_.Path() / "A/sub"); // marked, listed all the same
    Run(vm->ScanFoldersCommand);
    std::vector<std::string> entries;
    for (auto& e : *vm->MenuFlyoutItems()) {
        EXPECT_EQ(e->FolderName, e->FolderPath);
        EXPECT_EQ(e->SortByFolderCommand, vm->SelectionCommand);
        entries.push_back(e->FolderPath);
    }
    // Chosen folders come first in the order they were added. Of the folders holding results, A
    // and A/sub are already there and are not repeated, so only A/deep, the home of y3, is
    // appended.
    EXPECT_EQ(entries, (std::vector<std::string>{a, sub, a + "/deep"}));
}

TEST_F(DuplicatePageTest, AFolderScanThatFindsNothingClearsThePageAfterTwoSeconds) {
    // The two files differ in size as well as content, so they cannot form a set.
    tree_.Write("A/one.bin", Bytes(9000, '1'));
    tree_.Write("A/two.bin", Bytes(9500, '2'));
    auto vm = MakePage();
    AddFolder(*vm, tree_.Path() / "A");
    messages_->Entries.clear();
    const auto before = dispatcher_->ElapsedMilliseconds();
    Run(vm->ScanFoldersCommand);
    // The wait before the clear is timed on the dispatcher's clock. The summary text outlives the
    // clear, so the user can still read that nothing was found.
    EXPECT_GE(dispatcher_->ElapsedMilliseconds() - before, 2000);
    EXPECT_EQ(vm->TotalDuplicateCount(), "No duplicates found");
    EXPECT_TRUE(vm->FileContentModels()->empty());
    EXPECT_TRUE(vm->MenuFlyoutItems()->empty());
    EXPECT_TRUE(vm->FolderList()->empty());
    ExpectPhase(*vm, ChoosingFolders);
    ASSERT_FALSE(messages_->Entries.empty());
    EXPECT_FALSE(messages_->Entries.back().ScanInProgress);
    EXPECT_EQ(messages_->Entries.back().Folders, 0U); // sent after the clear
    // This clear is the page's own doing and there are no file rows to lose, so the user is not
    // asked.
    EXPECT_TRUE(dialogs_->Shown.empty());
    EXPECT_FALSE(vm->IsBusy());
}

TEST_F(DuplicatePageTest, APageLeftBeforeItsClearLeavesTheNewPagesRecords) {
    tree_.Write("A/one.bin", Bytes(9000, '1'));
    TempDir other;
    WriteTwoSetsOfThree(other);
    auto left = MakePage();
    AddFolder(*left, tree_.Path() / "A");
    const auto b = Await(Platform::Storage::StorageFolder::GetFolderFromPathAsync((other.Path() / "A").string()));
    // While the first page waits to clear its empty result, the user moves on to a new
    // page and scans there.
    std::shared_ptr<ScanDuplicatesPageVM> shown;
    // Posted before the scan is run, so that it fires halfway through the two-second wait. By then
    // the first walk is over, which is why the new scan is accepted. It captures locals by
    // reference and so has to fire before the test ends; the check on shown below makes sure of
    // that.
    dispatcher_->PostDelayed(std::chrono::milliseconds(1000), [&] {
        shown = MakePage();
        // Not awaited, as the callback is no coroutine. The scan command follows at once and does
        // nothing on an empty list, so the folder must already be listed when ProcessFolder first
        // gives up control.
        Platform::Forget(shown->ProcessFolder(b));
        shown->ScanFoldersCommand->Execute({});
    });
    Run(left->ScanFoldersCommand);
    ASSERT_TRUE(shown);
    EXPECT_TRUE(left->FolderList()->empty()); // the first page did clear itself
    // The six files of the new page's two sets. If the late clear of the first page emptied the
    // shared store, this would be 0.
    EXPECT_EQ(StoredPaths().size(), 6U);
    Run(shown->SortCommand, std::string("ByName"));
    EXPECT_EQ(Rows(*shown).size(), 8U);
}

// The engine serves one scan at a time: a second page's scan asked for while the first one
// walks is not started (it would share the walk's state), and starts normally afterwards.
TEST_F(DuplicatePageTest, AScanOfAnotherPageWaitsForTheRunningOneToEnd) {
    WriteTwoSetsOfThree(tree_);
    tree_.MakeDir("E/empty");
    auto first = MakePage();
    AddFolder(*first, tree_.Path() / "A");
    auto second = MakePage();
    AddFolder(*second, tree_.Path() / "A");
    auto emptyFolders = ViewModels::EmptyFolderScanPageVM::Create();
    emptyFolders->ProcessFolder(Await(Platform::Storage::StorageFolder::GetFolderFromPathAsync((tree_.Path() / "E").string())));
    dispatcher_->RunUntilIdle();

    // Each refused scan tells the user why.
    dialogs_->Enqueue(Platform::ContentDialogResult::Primary);
    dialogs_->Enqueue(Platform::ContentDialogResult::Primary);
    // Execute and not Run: the dispatcher must not turn here, or the first scan would be over
    // before the other two ask for theirs.
    first->ScanFoldersCommand->Execute({}); // suspends on its first worker trip
    second->ScanFoldersCommand->Execute({});
    emptyFolders->ScanFoldersCommand->Execute({});
    // Checked before the dispatcher runs again, so the refusal has to leave the page in its
    // choosing state right away.
    EXPECT_FALSE(second->IsAnalyzing());
    EXPECT_TRUE(second->IsFolderViewEnabled());
    dispatcher_->RunUntilIdle();
    EXPECT_EQ(Rows(*first).size(), 8U);
    EXPECT_FALSE(second->FileContentModels() && !second->FileContentModels()->empty());
    EXPECT_FALSE(emptyFolders->FolderContentModels());
    EXPECT_TRUE(Logged("Another scan is still running; this scan was not started."));
    // One dialog for each of the two refused scans; the first page's scan shows none.
    ASSERT_EQ(dialogs_->Shown.size(), 2U);
    for (const auto& shown : dialogs_->Shown) {
        EXPECT_EQ(shown.Title, R("ScanRefusedTitleText"));
        EXPECT_EQ(shown.Content, R("ScanRefusedText"));
    }

    // The refusal leaves nothing behind: the same pages, with the folders they already had, can
    // scan once the engine is free.
    Run(second->ScanFoldersCommand);
    EXPECT_EQ(Rows(*second).size(), 8U);
    Run(emptyFolders->ScanFoldersCommand);
    ASSERT_TRUE(emptyFolders->FolderContentModels());
    EXPECT_EQ(emptyFolders->FolderContentModels()->size(), 2U);
}

TEST_F(DuplicatePageTest, ALibraryScanStartsByItselfAndKeepsAnEmptyResult) {
    // Has to come before the page is made and last to the end of the test, so that the library
    // folders are looked up below the temporary tree and not in the real home. The three folders
    // are empty, hence no duplicates.
    ScopedHome home(tree_.Path());
    tree_.Write(".config/user-dirs.dirs",
                "XDG_PICTURES_DIR=\"$HOME/pics\"\nXDG_MUSIC_DIR=\"$HOME/tunes\"\nXDG_VIDEOS_DIR=\"$HOME/films\"\n");
    tree_.MakeDir("pics");
    tree_.MakeDir("tunes");
    tree_.MakeDir("films");
    auto vm = MakePage(std::make_shared<Services::UserLibraryScanComponentService>());
    const auto before = dispatcher_->ElapsedMilliseconds();
    // No scan command is run: this call starts the scan when the page was made for the user's
    // libraries.
    vm->CheckIsUserLibraryScan();
    dispatcher_->RunUntilIdle();
    EXPECT_LT(dispatcher_->ElapsedMilliseconds() - before, 2000); // no waiting clear
    EXPECT_EQ(vm->TotalDuplicateCount(), "No duplicates found");
    // Unlike a scan of chosen folders, an empty result stays on the page. The phase therefore
    // offers clearing but not sorting.
    ExpectPhase(*vm, NothingFound);
    EXPECT_FALSE(messages_->Entries.back().ScanInProgress);
}

TEST_F(DuplicatePageTest, ClearingAsksFirstOnlyWhenFileRowsAreListed) {
    WriteTwoSetsOfThree(tree_);
    for (auto answer : {ContentDialogResult::Secondary, ContentDialogResult::None, ContentDialogResult::Primary}) {
        dialogs_->Shown.clear();
        auto vm = ScanPage({tree_.Path() / "A"});
        // Read before the clear because both values are expected to stay as they are even when the
        // rows, the folders and the records go.
        const auto summary = vm->TotalDuplicateCount();
        const auto size = vm->TotalDuplicatesSize();
        dialogs_->Enqueue(answer);
        Run(vm->ClearAllCommand);
        ASSERT_EQ(dialogs_->Shown.size(), 1U);
        EXPECT_EQ(dialogs_->Shown[0].Content, R("DataLooseText"));
        // Only Primary confirms. Secondary and None, a dialog closed without a choice, must both
        // leave the list, the folders, the store and the progress untouched.
        const bool cleared = answer == ContentDialogResult::Primary;
        EXPECT_EQ(vm->FileContentModels()->empty(), cleared);
        EXPECT_EQ(vm->FolderList()->empty(), cleared);
        EXPECT_EQ(db_->GetFileContentModels().empty(), cleared);
        EXPECT_EQ(vm->ScanProgress(), cleared ? 0 : 100);
        EXPECT_EQ(vm->TotalDuplicateCount(), summary);
        EXPECT_EQ(vm->TotalDuplicatesSize(), size);
        ExpectPhase(*vm, cleared ? ChoosingFolders : Results);
    }
    // Nothing listed: cleared at once.
    dialogs_->Shown.clear();
    auto empty = MakePage();
    AddFolder(*empty, tree_.Path() / "A");
    // Chosen folders alone do not count as data to lose, so no answer is queued and no dialog may
    // appear.
    Run(empty->ClearAllCommand);
    EXPECT_TRUE(dialogs_->Shown.empty());
    EXPECT_TRUE(empty->FolderList()->empty());
}

TEST_F(DuplicatePageTest, AFailedScanLeavesThePageUsable) {
    WriteTwoSetsOfThree(tree_);
    auto vm = MakePage();
    AddFolder(*vm, tree_.Path() / "A");
    // The database turns unreadable after the page was built.
    const auto database = fs::path(data_->Str()) / "data.db";
    ASSERT_TRUE(fs::exists(database));
    // A folder under the database's name makes the store impossible to open. The file has to go
    // first, since a folder cannot be created over it, and the page must exist by then because
    // making one already uses the store.
    fs::remove(database);
    fs::create_directory(database);
    messages_->Entries.clear();
    Run(vm->ScanFoldersCommand);
    ExpectPhase(*vm, ChoosingFolders);
    ASSERT_FALSE(messages_->Entries.empty());
    EXPECT_FALSE(messages_->Entries.back().ScanInProgress);
    // The error is passed on once and not swallowed, yet the page goes back to choosing folders
    // and is no longer busy.
    EXPECT_EQ(unhandled_.size(), 1U);
    EXPECT_FALSE(vm->IsBusy());
}

TEST_F(DuplicatePageTest, RowCommandsDoNothingWhileASortHoldsTheRows) {
    WriteTwoSetsOfThree(tree_);
    auto vm = ScanPage({tree_.Path() / "A"});
    // Execute stops at the first suspension with the rows held, so the three commands after it
    // meet a busy page.
    vm->SortCommand->Execute(std::string("ByName"));
    // Issued while the new list is being built: refused.
    vm->ClearAllCommand->Execute({});
    vm->SortCommand->Execute(std::string("BySizeDesc"));
    vm->SelectionCommand->Execute(std::string("unselectAll"));
    EXPECT_TRUE(vm->IsBusy());
    dispatcher_->RunUntilIdle();
    // Each refused command would leave a trace here: sorting by size would put the 12000-byte y
    // set first, unselectAll would remove the "+" marks, and clearing would open a dialog. The
    // sets are also renumbered, as x was #2 after the scan.
    EXPECT_EQ(Rows(*vm), (std::vector<std::string>{"#1", "x1.bin", "+x2.bin", "+x3.bin", "#2", "y1.bin", "+y2.bin", "+y3.bin"}));
    EXPECT_EQ(vm->FolderList()->size(), 1U);
    EXPECT_TRUE(dialogs_->Shown.empty());
    EXPECT_FALSE(vm->IsBusy());
}

TEST_F(DuplicatePageTest, APageLeftDuringADialogFinishesItsWorkAndThenGoes) {
    WriteTwoSetsOfThree(tree_);
    auto vm = ScanPage({tree_.Path() / "A"});
    std::weak_ptr<ScanDuplicatesPageVM> weak = vm;
    // A copy of the command that outlives the test's hold on the page, used again at the end.
    auto command = vm->DeleteDuplicatesCommand;
    // No answer is queued, so this returns with the confirmation still open and the deletion
    // suspended.
    Run(command);
    ASSERT_TRUE(dialogs_->HasOpenDialog()); // the confirmation
    vm.reset();
    // The test has let go of the page, so it is the suspended deletion that keeps it alive until
    // its last dialog is answered.
    EXPECT_FALSE(weak.expired());
    dialogs_->Answer(ContentDialogResult::Primary);
    dispatcher_->RunUntilIdle();
    EXPECT_FALSE(fs::exists(tree_.Path() / "A/sub/x2.bin"));
    dialogs_->Answer(ContentDialogResult::Primary); // the count of deleted files
    dispatcher_->RunUntilIdle();
    // The command is still held here, so the page can only be gone if the command does not own it.
    EXPECT_TRUE(weak.expired());
    Run(command); // a command outliving its page does nothing
}

} // namespace
} // namespace Velmora::Tests
