/*
 * Checks that a duplicate list survives being saved to a results file and loaded back, and that
 * loading or deleting from such a file leaves alone what it must not touch. Each test scans two
 * real sets first, then loads the saved file, or bytes or rows built by hand, into a page.
 * Outcomes are read from the row texts, the dialogs shown, the log and the files left on disk. In
 * the row texts "#1" is the header of a set and a leading "+" marks a checked file.
 */
#include "DuplicatePageTestSupport.h"

#include "Tamsel/ZlibStorage.h"

namespace Velmora::Tests {
namespace {

using Platform::ContentDialogResult;

class ResultsTest : public ResultsFileTest {
protected:
    // The scan gives seven rows: 0 is the header of the p set, 1 and 2 are p1 and p2, 3 is the
    // second header, 4 to 6 are q1 to q3. The automatic selection checks p2, q2 and q3, leaving
    // the first file of each set. Tests reach rows by these indexes, so adding or renaming a file
    // here can shift them.
    std::shared_ptr<ScanDuplicatesPageVM> ScanTwoSets() {
        tree_.Write("A/p1.bin", Bytes(9000, 'p'));
        tree_.Write("A/p2.bin", Bytes(9000, 'p'));
        tree_.Write("A/sub/q1.bin", Bytes(9500, 'q'));
        tree_.Write("A/sub/q2.bin", Bytes(9500, 'q'));
        tree_.Write("A/sub/q3.bin", Bytes(9500, 'q'));
        return ScanPage({tree_.Path() / "A"});
    }
};

TEST_F(ResultsTest, SavedResultsLoadBackAsTheyWere) {
    auto vm = ScanTwoSets();
    vm->FileContentModels()->At(1)->SetFileChecked(true); // a check made by hand
    const auto saved = vm->CreateDuplicateResultsSnapshot();
    const auto path = files_.Path() / "scan.JQFR";
    Save(*vm, path);
    ASSERT_EQ(pickers_->SavePickers.size(), 1U);
    EXPECT_EQ(pickers_->SavePickers[0].DefaultFileExtension, ".JQFR");
    EXPECT_EQ(pickers_->SavePickers[0].SuggestedFileName, "scanData");
    EXPECT_TRUE(Logged("Duplicate results saved: " + path.string()));

    auto page = MakePage();
    AddFolder(*page, tree_.Path()); // the chosen folders stay
    Load(*page, path);
    EXPECT_EQ(page->CreateDuplicateResultsSnapshot(), saved);
    EXPECT_EQ(Rows(*page), Rows(*vm));
    EXPECT_EQ(page->TotalDuplicateCount(), "Found 2 duplicate sets");
    // Checked rows only: p1 (by hand) and p2, then q2 and q3, so 18000 + 19000 = 37000 bytes. Had
    // the hand-made check been lost on the way, the sum would be 28000.
    EXPECT_EQ(page->TotalDuplicatesSize(), 9000U * 2 + 9500U * 2);
    EXPECT_EQ(page->FolderList()->size(), 1U);
    EXPECT_FALSE(page->IsFolderViewEnabled());
    EXPECT_EQ(page->FolderListVisibility(), Platform::Visibility::Collapsed);
    EXPECT_EQ(page->ProgressBarVisibility(), Platform::Visibility::Collapsed);
    EXPECT_TRUE(page->SortButtonEnabled());
    EXPECT_TRUE(page->ClearButtonEnabled());
    EXPECT_FALSE(page->IsAnalyzing());
    EXPECT_EQ(page->MenuFlyoutItems()->size(), 3U); // the chosen folder, A and A/sub
    EXPECT_TRUE(db_->GetFileContentModels().empty()); // the store is not touched
    EXPECT_FALSE(messages_->Entries.back().ScanInProgress);
    EXPECT_TRUE(Logged("Duplicate results loaded: " + path.string()));
    // The loaded rows still reach their files through the saved tokens.
    Run(page->FileContentModels()->At(2)->ViewFileCommand(), page->FileContentModels()->At(2));
    ASSERT_EQ(launcher_->Requests.size(), 1U);
    EXPECT_EQ(launcher_->Requests[0].Target, (tree_.Path() / "A/p2.bin").string());

    // An empty list is not saved: no picker.
    auto empty = MakePage();
    Run(empty->SaveResultsCommand);
    EXPECT_EQ(pickers_->SavePickers.size(), 1U);
}

TEST_F(ResultsTest, AFileThatHoldsNoResultsChangesNothing) {
    auto vm = ScanTwoSets();
    // The list itself is kept beside its row texts, so a load that swapped in a new list with
    // equal rows would fail the test as well.
    const auto rows = vm->FileContentModels();
    const auto before = Rows(*vm);
    // The cases fail at successive depths: bytes that do not inflate, inflated text that is not an
    // object, and an object whose Items is no list. The second case passes its length, 5 + 7 = 12,
    // because the bytes hold a zero that would otherwise end the string early.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"plain text", "just some words"},
        {"not deflate", std::string("\xff\xfe\x00\x13\x37garbage", 12)},
        {"deflated null", Tamsel::ZlibStorage::Compress("null")},
        {"deflated other JSON", Tamsel::ZlibStorage::Compress("[1, 2, 3]")},
        {"deflated wrong items", Tamsel::ZlibStorage::Compress("{\"Items\": 7}")},
    };
    for (const auto& [name, bytes] : cases) {
        const auto path = files_.Path() / (name + ".JQFR");
        WriteBytes(path, bytes);
        dialogs_->Shown.clear();
        Load(*vm, path);
        ASSERT_EQ(dialogs_->Shown.size(), 1U) << name;
        EXPECT_EQ(dialogs_->Shown[0].Title, "Duplicate results load failed.") << name;
        EXPECT_EQ(vm->FileContentModels(), rows) << name;
        EXPECT_EQ(Rows(*vm), before) << name;
        EXPECT_FALSE(vm->IsAnalyzing()) << name;
        EXPECT_FALSE(messages_->Entries.back().ScanInProgress) << name;
        EXPECT_FALSE(vm->IsLoadedList()) << name;
    }
    // A refused file has to end in the dialog; an exception leaving the command would be collected
    // here instead.
    EXPECT_TRUE(unhandled_.empty());
}

TEST_F(ResultsTest, ALoadedRowReachesOnlyFilesInsideItsFolderAndHeaderRowsAreNeverChecked) {
    Settings([](SettingsModel& s) {
        s.DeletionPromptMode = SettingsModel::DeletionPrompt::Disable;
        s.Deletion = SettingsModel::DeletionMode::Permanent;
    });
    auto vm = ScanTwoSets();
    const auto token = *vm->FileContentModels()->At(1)->AccessKey; // A's token, still valid
    // Holds 9000 bytes, just as the row that names it claims, so a size mismatch cannot be what
    // spares it from deletion.
    const auto outside = tree_.Write("outside.bin", Bytes(9000, 'o'));
    const auto victim = tree_.Write("A/header.bin", Bytes(10, 'h'));
    const auto folder = (tree_.Path() / "A").string();

    // A header that claims to be a checked file, with a valid token, a real path and the right
    // size. Only its being a header may keep header.bin out of the deletion.
    auto header = SetHeader(1);
    header.FileChecked = true; // an edited file
    header.AccessKey = token;
    header.Path = victim.string();
    header.FileSize = 10;
    // Read as plain text the path starts with A's folder, yet it resolves to a file beside A,
    // which A's token does not cover.
    const auto escape = ResultFile(folder + "/../outside.bin", 9000, true, token);
    const auto fine = ResultFile((tree_.Path() / "A/p2.bin").string(), 9000, true, token);
    LoadRows(*vm, {header, escape, fine});
    EXPECT_EQ(Rows(*vm), (std::vector<std::string>{"#1", "+outside.bin", "+p2.bin"}));
    // 9000 + 9000: the 10 bytes claimed by the header are not counted.
    EXPECT_EQ(vm->TotalDuplicatesSize(), 18000U);
    dialogs_->Shown.clear();
    // This question comes up although the deletion prompt is disabled, since both file rows of the
    // set are checked. The second answer closes the failure dialog.
    dialogs_->Enqueue(ContentDialogResult::Primary); // the set loses every copy
    dialogs_->Enqueue(ContentDialogResult::Primary);
    Run(vm->DeleteDuplicatesCommand);
    EXPECT_TRUE(fs::exists(outside));
    EXPECT_TRUE(fs::exists(victim));
    EXPECT_FALSE(fs::exists(tree_.Path() / "A/p2.bin"));
    // The row that failed stays listed and checked, while the deleted one leaves the list.
    EXPECT_EQ(Rows(*vm), (std::vector<std::string>{"#1", "+outside.bin"}));
    ASSERT_EQ(dialogs_->Shown.size(), 2U);
    EXPECT_EQ(dialogs_->Shown[1].Title, "Some files could not be deleted.");
    EXPECT_TRUE(Logged("Tried to delete file: " + folder + "/../outside.bin"));
}

TEST_F(ResultsTest, AFileChangedAfterTheResultsWereSavedIsKept) {
    Settings([](SettingsModel& s) { s.DeletionPromptMode = SettingsModel::DeletionPrompt::Disable; });
    auto vm = ScanTwoSets();
    const auto path = files_.Path() / "scan.JQFR";
    Save(*vm, path);
    // One checked file is changed once the results are saved, the rest were left alone. Its
    // modification time is set to before the save, as a copy tool that keeps times would.
    const auto changed = tree_.Path() / "A/p2.bin";
    // Two hours back is older than the results file, so a test for "newer than the save" would
    // miss this change. The file still has to be recognised as different from the one that was
    // scanned.
    fs::last_write_time(changed, fs::file_time_type::clock::now() - std::chrono::hours(2));

    auto page = MakePage();
    Load(*page, path);
    ASSERT_EQ(Rows(*page), (std::vector<std::string>{"#1", "p1.bin", "+p2.bin", "#2", "q1.bin", "+q2.bin", "+q3.bin"}));
    dialogs_->Shown.clear();
    // One answer is enough: p1 and q1 are unchecked, so no set loses every copy and that question
    // is not asked.
    dialogs_->Enqueue(ContentDialogResult::Primary); // the failure dialog
    Run(page->DeleteDuplicatesCommand);
    EXPECT_TRUE(fs::exists(changed));
    EXPECT_FALSE(fs::exists(tree_.Path() / "A/sub/q2.bin"));
    EXPECT_FALSE(fs::exists(tree_.Path() / "A/sub/q3.bin"));
    // The failure of p2 does not stop the rest: q2 and q3 are deleted after it, and the second set
    // stays listed with its single row.
    EXPECT_EQ(Rows(*page), (std::vector<std::string>{"#1", "p1.bin", "+p2.bin", "#2", "q1.bin"}));
    ASSERT_EQ(dialogs_->Shown.size(), 1U);
    EXPECT_EQ(dialogs_->Shown[0].Title, "Some files could not be deleted.");
}

TEST_F(ResultsTest, ARowThatIsHalfHeaderHalfFileRefusesTheWholeFile) {
    auto vm = ScanTwoSets();
    const auto before = Rows(*vm);
    const auto target = tree_.Path() / "A/p2.bin";
    const auto file = ResultFile(target.string(), 9000, true, vm->FileContentModels()->At(1)->AccessKey);
    // Shown as a header (its first marker) but a checked file to the commands (its second).
    auto disguised = file;
    disguised.IsDuplicateSetCompleted = true;
    auto negative = file;
    negative.DuplicateSetCount = -1;
    for (const auto& odd : {disguised, negative}) {
        // The odd row stands between a valid header and a valid file row, so keeping the old rows
        // shows that the load is all or nothing and does not just skip the bad row.
        LoadRows(*vm, {SetHeader(1), odd, file});
        ASSERT_EQ(dialogs_->Shown.size(), 1U);
        EXPECT_EQ(dialogs_->Shown[0].Title, "Duplicate results load failed.");
        EXPECT_EQ(Rows(*vm), before);
        EXPECT_FALSE(vm->IsLoadedList());
    }
    EXPECT_TRUE(fs::exists(target));
}

} // namespace
} // namespace Velmora::Tests
