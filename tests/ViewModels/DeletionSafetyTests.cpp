// Deleting never takes the last copy of a file: the copy that stays must still be there,
// be another file and be unchanged; a results file cannot make one file its own copy.
#include "DuplicatePageTestSupport.h"

#include "Shared/Utility.h"

#include <chrono>

namespace Velmora::Tests {
namespace {

using Platform::ContentDialogResult;

// Fixture for deleting from a list of duplicates. A test scans a folder or loads a results file,
// ticks rows, changes files on disk and calls Delete, then looks at the dialog texts and at which
// files remain. Prompts are off, so the dialogs left are those that report or warn, and deletion
// is permanent.
class DeletionSafetyTest : public ResultsFileTest {
protected:
    void SetUp() override {
        ResultsFileTest::SetUp();
        Settings([](SettingsModel& s) {
            s.DeletionPromptMode = SettingsModel::DeletionPrompt::Disable;
            s.Deletion = SettingsModel::DeletionMode::Permanent;
        });
    }
    // Set headers carry a nonzero DuplicateSetCount and are skipped. The first match wins, so
    // names must be unique in the list; null means that no such row is left.
    static ScanDuplicatesPageVM::Row RowNamed(ScanDuplicatesPageVM& vm, const std::string& name) {
        for (const auto& row : *vm.FileContentModels())
            if (row->DuplicateSetCount == 0 && row->Name() == name) return row;
        return nullptr;
    }
    // Checks exactly the named file rows.
    static void CheckOnly(ScanDuplicatesPageVM& vm, const std::vector<std::string>& names) {
        // Sets the mark on each file row, so ticks from before are cleared too. A row without a
        // name is compared as an empty text.
        for (const auto& row : *vm.FileContentModels())
            if (row->DuplicateSetCount == 0)
                row->SetFileChecked(std::find(names.begin(), names.end(), row->Name().value_or("")) != names.end());
    }
    // Deletes, answering the dialog that follows; returns the contents shown.
    std::vector<std::string> Delete(ScanDuplicatesPageVM& vm) {
        // Dialogs shown earlier are dropped, so the returned texts belong to this deletion alone.
        // Answers queued earlier stay and are used first.
        dialogs_->Shown.clear();
        dialogs_->Enqueue(ContentDialogResult::Primary);
        Run(vm.DeleteDuplicatesCommand);
        return DialogContents();
    }
    static bool Contains(const std::vector<std::string>& texts, const std::string& part) {
        return std::any_of(texts.begin(), texts.end(), [&](const auto& t) { return t.find(part) != std::string::npos; });
    }
};

TEST_F(DeletionSafetyTest, TheCheckedCopyStaysWhenTheKeptCopyIsGoneOrChanged) {
    // The reason is a resource name, looked up with R() and used only when the copy must stay.
    struct Case {
        const char* name;
        std::function<void(const fs::path& kept, const fs::path& copy)> change;
        bool deleted;
        const char* reason = "NoOtherCopyLeftText";
    };
    const std::vector<Case> cases = {
        {"untouched", [](const fs::path&, const fs::path&) {}, true},
        {"kept removed", [](const fs::path& kept, const fs::path&) { fs::remove(kept); }, false},
        {"kept rewritten", [](const fs::path& kept, const fs::path&) { WriteBytes(kept, Bytes(9000, 'z')); }, false},
        {"kept rewritten, time restored",
         [](const fs::path& kept, const fs::path&) {
             // The new content has the same length and gets the old time back, so neither size nor
             // modification time gives the change away.
             const auto time = fs::last_write_time(kept);
             WriteBytes(kept, Bytes(9000, 'z'));
             fs::last_write_time(kept, time);
         },
         false},
        {"kept now a link to the copy",
         [](const fs::path& kept, const fs::path& copy) {
             // The kept path still exists when followed, but it leads to the copy; deleting the
             // copy would leave a link to nothing.
             fs::remove(kept);
             fs::create_symlink(copy, kept);
         },
         false},
        {"kept now the copy's hard link",
         [](const fs::path& kept, const fs::path& copy) {
             // Both names now stand for one file, so the kept name is no second copy of the
             // content.
             fs::remove(kept);
             fs::create_hard_link(copy, kept);
         },
         false, "FileChangedSinceListText"}, // the new link changed the copy's status too
    };
    for (const auto& c : cases) {
        TempDir tree;
        const auto kept = tree.Write("K/kept.bin", Bytes(9000, 'c'));
        const auto copy = tree.Write("C/copy.bin", Bytes(9000, 'c'));
        auto vm = ScanPage({tree.Path()});
        CheckOnly(*vm, {"copy.bin"});
        // The change falls between the scan and the deletion, so the list still describes the old
        // state.
        c.change(kept, copy);
        const auto shown = Delete(*vm);
        EXPECT_EQ(fs::exists(copy), !c.deleted) << c.name;
        if (c.deleted) continue;
        EXPECT_TRUE(Contains(shown, R(c.reason))) << c.name;
        // A refused file keeps its row and its tick, and its path is still stored exactly once.
        ASSERT_TRUE(RowNamed(*vm, "copy.bin")) << c.name;
        EXPECT_TRUE(RowNamed(*vm, "copy.bin")->FileChecked()) << c.name;
        const auto stored = StoredPaths();
        EXPECT_EQ(std::count(stored.begin(), stored.end(), copy.string()), 1) << c.name;
    }
}

TEST_F(DeletionSafetyTest, TheCheckedFileIsJudgedByItsIdentityNotItsTimes) {
    // Rewritten with its old modification time put back: kept.
    {
        TempDir tree;
        tree.Write("K/kept.bin", Bytes(9000, 'c'));
        const auto copy = tree.Write("C/copy.bin", Bytes(9000, 'c'));
        auto vm = ScanPage({tree.Path()});
        CheckOnly(*vm, {"copy.bin"});
        const auto time = fs::last_write_time(copy);
        // Same length, other content: with the time put back below, size and modification time
        // match the list again.
        WriteBytes(copy, Bytes(9000, 'z'));
        fs::last_write_time(copy, time);
        EXPECT_TRUE(Contains(Delete(*vm), R("FileChangedSinceListText")));
        EXPECT_TRUE(fs::exists(copy));
    }
    // A true copy dated a year ahead (a camera with a wrong clock): deleted.
    {
        TempDir tree;
        const auto kept = tree.Write("K/kept.bin", Bytes(9000, 'f'));
        const auto copy = tree.Write("C/copy.bin", Bytes(9000, 'f'));
        // Both files are dated before the scan, so the list and the deletion see the same times. A
        // check against the present clock would wrongly refuse them.
        for (const auto& f : {kept, copy}) fs::last_write_time(f, fs::file_time_type::clock::now() + std::chrono::hours(24 * 365));
        auto vm = ScanPage({tree.Path()});
        CheckOnly(*vm, {"copy.bin"});
        EXPECT_EQ(Delete(*vm), (std::vector<std::string>{"Files deleted: 1."}));
        EXPECT_FALSE(fs::exists(copy));
        EXPECT_TRUE(fs::exists(kept));
    }
}

// Enough files that their statuses are read by several threads: each must be judged by its
// own identity, not another file's.
TEST_F(DeletionSafetyTest, EachOfManyListedFilesIsJudgedByItsOwnIdentity) {
    TempDir tree;
    // Each pair has its own length, from 9000 to 9699 bytes, and so forms its own set. Pairs 0 and
    // 26 both use the letter a but are 9000 and 9026 bytes long.
    constexpr int Pairs = 700;
    std::vector<std::string> copies;
    for (int i = 0; i < Pairs; ++i) {
        const auto bytes = Bytes(9000 + static_cast<std::size_t>(i), static_cast<char>('a' + i % 26));
        tree.Write("K/k" + std::to_string(i) + ".bin", bytes);
        tree.Write("C/c" + std::to_string(i) + ".bin", bytes);
        copies.push_back("c" + std::to_string(i) + ".bin");
    }
    auto vm = ScanPage({tree.Path()});
    CheckOnly(*vm, copies);
    constexpr int Changed = 451;
    // The length stays 9451 and # is not among the letters used, so only the content of this one
    // kept file differs.
    WriteBytes(tree.Path() / "K" / ("k" + std::to_string(Changed) + ".bin"), Bytes(9000 + Changed, '#'));
    EXPECT_TRUE(Contains(Delete(*vm), R("NoOtherCopyLeftText")));
    for (int i = 0; i < Pairs; ++i) {
        // Only copy 451 survives, as its kept file changed. An identity mixed up between files
        // would spare or delete a wrong copy.
        EXPECT_EQ(fs::exists(tree.Path() / "C" / copies[static_cast<std::size_t>(i)]), i == Changed) << i;
        EXPECT_TRUE(fs::exists(tree.Path() / "K" / ("k" + std::to_string(i) + ".bin"))) << i;
    }
}

TEST_F(DeletionSafetyTest, ForSetsThatAreNotCopiesTheKeptFileNeedOnlyBeThere) {
    // Must be set before ScanPage runs; the two files differ in length and content and form a set
    // by name alone.
    Settings([](SettingsModel& s) { s.ScanAlgorithmType = SettingsModel::ScanAlgorithm::SameName; });
    for (const bool removed : {false, true}) {
        TempDir tree;
        const auto kept = tree.Write("K/same.bin", Bytes(9000, 'a'));
        const auto other = tree.Write("C/same.bin", Bytes(9100, 'b'));
        auto vm = ScanPage({tree.Path()});
        // Both rows are called same.bin, so CheckOnly could not tell them apart; the path decides.
        for (const auto& row : *vm->FileContentModels())
            if (row->DuplicateSetCount == 0) row->SetFileChecked(row->Path() == other.string());
        WriteBytes(kept, Bytes(9000, 'z')); // changed: no matter for a set by name
        if (removed) fs::remove(kept);
        const auto shown = Delete(*vm);
        // With the kept file merely rewritten the other one is deleted; with it removed the other
        // one stays.
        EXPECT_EQ(fs::exists(other), removed) << removed;
        if (removed) {
            EXPECT_TRUE(Contains(shown, R("NoOtherCopyLeftText")));
        }
    }
}

TEST_F(DeletionSafetyTest, ALoadedListWhoseKeptMemberIsGoneKeepsTheCopy) {
    const auto kept = tree_.Write("A/kept.bin", Bytes(9000, 'l'));
    const auto copy = tree_.Write("A/sub/copy.bin", Bytes(9000, 'l'));
    auto vm = ScanPage({tree_.Path() / "A"});
    // The tick is saved with the results: the page that loads them deletes without ticking
    // anything itself.
    CheckOnly(*vm, {"copy.bin"});
    const auto results = files_.Path() / "scan.JQFR";
    Save(*vm, results);
    auto page = MakePage();
    Load(*page, results);
    ASSERT_TRUE(dialogs_->Shown.empty()); // the tokens are still valid
    // Removed only after loading, so the deletion itself has to notice the loss.
    fs::remove(kept);
    EXPECT_TRUE(Contains(Delete(*page), R("NoOtherCopyLeftText")));
    EXPECT_TRUE(fs::exists(copy));
}

TEST_F(DeletionSafetyTest, ALoadedListRefusesACopyChangedOnceItsFileWasSaved) {
    // The file system stamps a change from a clock that moves once a tick: a copy rewritten
    // in the moments after the save can carry the saved file's own time, or one just before
    // it. Many rounds, so the change lands at different places within a tick.
    struct Case {
        const char* name;
        std::function<void(const fs::path& copy, int round)> change;
        bool deleted;
        int rounds = 1;
    };
    const std::vector<Case> cases = {
        {"untouched", [](const fs::path&, int) {}, true},
        {"rewritten right after the save",
         [](const fs::path& copy, int round) { WriteBytes(copy, Bytes(9000, static_cast<char>('a' + round % 26))); },
         false, 30},
        {"rewritten, its time put back",
         [](const fs::path& copy, int) {
             // Dated an hour earlier than before, the rewritten file looks older than the save, so
             // its modification time alone cannot show the change.
             const auto time = fs::last_write_time(copy);
             WriteBytes(copy, Bytes(9000, 'z'));
             fs::last_write_time(copy, time - std::chrono::hours(1));
         },
         false},
    };
    for (const auto& c : cases) {
        TempDir tree;
        tree.Write("A/kept.bin", Bytes(9000, 'l'));
        const auto copy = tree.Write("A/sub/copy.bin", Bytes(9000, 'l'));
        auto vm = ScanPage({tree.Path() / "A"});
        CheckOnly(*vm, {"copy.bin"});
        const auto results = files_.Path() / "scan.JQFR";
        // The letter written changes with the round, from a in round 0 to l in round 11. That one
        // equals the original content, yet the copy must be refused there too, because the file
        // was rewritten after the save.
        for (int round = 0; round < c.rounds; ++round) {
            // Saved afresh in each round, so the change comes right behind a new save.
            Save(*vm, results);
            c.change(copy, round);
            // A new page for each round, so the list comes from the file just saved and not from
            // an earlier load.
            auto page = MakePage();
            Load(*page, results);
            ASSERT_TRUE(dialogs_->Shown.empty()) << c.name; // the tokens are still valid
            const auto shown = Delete(*page);
            EXPECT_EQ(fs::exists(copy), !c.deleted) << c.name << ", round " << round;
            if (!c.deleted) {
                EXPECT_TRUE(Contains(shown, R("FileChangedSinceListText"))) << c.name << ", round " << round;
            }
            // Once the copy is deleted there is nothing left for another round to judge.
            if (!fs::exists(copy)) break;
        }
    }
}

TEST_F(DeletionSafetyTest, AResultsFileListingOneFileTwiceDeletesNothing) {
    const auto x = tree_.Write("A/x.bin", Bytes(9000, 'x'));
    // The scan lists a set only if there are two equal files, and the token comes from that list.
    // The result rows below do not name this file, so it does not count as a remaining copy.
    tree_.Write("A/y.bin", Bytes(9000, 'x'));
    auto vm = ScanPage({tree_.Path() / "A"});
    // Row 0 is the set header; row 1 is the first file. Its token lets the handmade rows reach
    // folder A.
    const auto token = *vm->FileContentModels()->At(1)->AccessKey;
    const auto a = (tree_.Path() / "A").string();
    // Made after the scan, so the scan does not meet a folder that contains itself.
    fs::create_directory_symlink(tree_.Path() / "A", tree_.Path() / "A/link"); // points back at A
    // The first four spellings all reach x.bin. In the last, a system call that takes a C string
    // would stop at the NUL and see x.bin as well; the NUL is built as a string of length one
    // because a literal would end there.
    const std::vector<std::pair<std::string, std::string>> spellings = {
        {"same path", a + "/x.bin"},
        {"dot", a + "/./x.bin"},
        {"double slash", a + "//x.bin"},
        {"through a link to A", a + "/link/x.bin"},
        {"NUL", a + "/x.bin" + std::string(1, '\0') + "tail"},
    };
    for (const auto& [name, spelling] : spellings) {
        // The rows differ only in spelling and tick: the unticked one poses as the copy that
        // stays. Taking them for two files would delete the only one.
        const auto first = ResultFile(a + "/x.bin", 9000, false, token);
        auto second = first;
        second.Path = spelling;
        second.FileChecked = true;
        auto page = MakePage();
        LoadRows(*page, {SetHeader(1), first, second});
        // A path holding a NUL already makes the load fail; the other spellings load and are
        // refused when deleting.
        if (name == "NUL") {
            ASSERT_EQ(dialogs_->Shown.size(), 1U);
            EXPECT_EQ(dialogs_->Shown[0].Title, "Duplicate results load failed.");
            EXPECT_FALSE(page->IsLoadedList());
        } else {
            ASSERT_TRUE(page->IsLoadedList()) << name;
            EXPECT_TRUE(Contains(Delete(*page), R("NoOtherCopyLeftText"))) << name;
        }
        EXPECT_TRUE(fs::exists(x)) << name;
    }
}

TEST_F(DeletionSafetyTest, AnEmptiedSetLosesItsHeaderAndTheCountFollows) {
    tree_.Write("A/p1.bin", Bytes(9000, 'p'));
    tree_.Write("A/p2.bin", Bytes(9000, 'p'));
    tree_.Write("A/sub/q1.bin", Bytes(9500, 'q'));
    tree_.Write("A/sub/q2.bin", Bytes(9500, 'q'));
    auto vm = ScanPage({tree_.Path() / "A"});
    // One of the two p files is ticked but both q files, so only the q set would lose each of its
    // copies.
    CheckOnly(*vm, {"p2.bin", "q1.bin", "q2.bin"});
    // This answer goes to the warning about whole sets; the one queued in Delete then serves the
    // dialog after it.
    dialogs_->Enqueue(ContentDialogResult::Primary); // one set loses every copy
    const auto shown = Delete(*vm);
    EXPECT_TRUE(Contains(shown, Shared::Utility::FormatResourceString("WholeSetsCheckedText", {"1"})));
    // The p set keeps its header although one file is left, while the q set is gone together with
    // its header.
    EXPECT_EQ(Rows(*vm), (std::vector<std::string>{"#1", "p1.bin"}));
    EXPECT_EQ(*vm->TotalDuplicateCount(), Shared::Utility::DuplicateSetsFoundText(1));
}

TEST_F(DeletionSafetyTest, ResultsSavedBeforeALaterScanAreToldOnceAndTheirActionsSaySo) {
    tree_.Write("A/p1.bin", Bytes(9000, 'p'));
    const auto p2 = tree_.Write("A/p2.bin", Bytes(9000, 'p'));
    auto vm = ScanPage({tree_.Path() / "A"});
    const auto results = files_.Path() / "scan.JQFR";
    Save(*vm, results);
    Run(vm->SortCommand, std::string("ByName"));
    auto other = ScanPage({tree_.Path() / "A"}); // a later scan empties the access list
    auto page = MakePage();
    Load(*page, results);
    // Comparing the whole list shows that the load gave this message once and nothing else.
    EXPECT_EQ(DialogContents(), (std::vector<std::string>{R("StaleResultsText")}));
    const auto shown = Delete(*page);
    // Delete cleared the earlier dialogs, so this text was shown again by the deletion itself.
    EXPECT_TRUE(Contains(shown, R("StaleResultsText")));
    // The plain message must stand in place of the raw token error.
    EXPECT_FALSE(Contains(shown, "No folder is stored under the access token"));
    EXPECT_TRUE(fs::exists(p2));
}

TEST_F(DeletionSafetyTest, OpeningGoesThroughTheTokenAndTellsWhenNoProgramCould) {
    tree_.Write("A/p1.bin", Bytes(9000, 'p'));
    const auto p2 = tree_.Write("A/p2.bin", Bytes(9000, 'p'));
    // The file exists but lies outside the scanned folder A, so a refusal below cannot be due to a
    // missing file.
    const auto outside = tree_.Write("elsewhere/o.bin", Bytes(9000, 'p'));
    auto vm = ScanPage({tree_.Path() / "A"});
    auto row = RowNamed(*vm, "p2.bin");
    // Requests now stay open until Answer is called, so the test decides how each launch ends.
    launcher_->HoldAnswers = true;
    for (const auto& command : {row->ViewFileCommand(), row->ViewFolderCommand()}) {
        dialogs_->Shown.clear();
        dialogs_->Enqueue(ContentDialogResult::Primary);
        Run(command, row);
        // Checked first, because there must be an open request for the answer to go to.
        ASSERT_TRUE(launcher_->HasOpenRequest());
        // False means that no program took the request. The dispatcher then has to run, so that
        // the command can go on and show its dialog.
        launcher_->Answer(false);
        dispatcher_->RunUntilIdle();
        ASSERT_EQ(dialogs_->Shown.size(), 1U);
        EXPECT_EQ(dialogs_->Shown[0].Title, R("CannotOpenTitleText"));
    }
    EXPECT_TRUE(Logged("No program could open the file: " + p2.string()));
    EXPECT_TRUE(Logged("No program could open the folder: " + (tree_.Path() / "A").string()));

    // A row of a results file that names a file outside its folder opens nothing.
    launcher_->HoldAnswers = false;
    // The launches above are recorded too and would spoil the check that nothing was opened.
    launcher_->Requests.clear();
    // Only the path changes; the row keeps its token for A, so path and token no longer belong
    // together.
    row->SetPath(outside.string());
    Run(row->ViewFolderCommand(), row);
    EXPECT_TRUE(launcher_->Requests.empty());
    EXPECT_TRUE(Logged("Error viewing folder of duplicate: "));
}

} // namespace
} // namespace Velmora::Tests
