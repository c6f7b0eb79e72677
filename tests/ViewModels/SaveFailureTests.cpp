// A save into a place that cannot be written tells the user why, for results and settings.
#include "DuplicatePageTestSupport.h"

#include "ViewModels/SettingsPageVM.h"

namespace Velmora::Tests {
namespace {

class SaveFailureTest : public DuplicatePageTest {
protected:
    // Targets no save can create, whoever runs the tests: below a regular file, and a name
    // that is an existing folder.
    std::vector<fs::path> Unwritable() {
        const auto file = files_.Write("plain.txt", "a file, not a folder");
        files_.MakeDir("taken.JQFR");
        files_.MakeDir("taken.JQP");
        return {file / "inside.JQFR", files_.Path() / "taken.JQFR"};
    }
    void ExpectFailureDialog(const std::string& title) {
        ASSERT_EQ(dialogs_->Shown.size(), 1U);
        EXPECT_EQ(dialogs_->Shown[0].Title, title);
        EXPECT_FALSE(dialogs_->Shown[0].Content.empty()); // the reason
        EXPECT_TRUE(unhandled_.empty());
    }
    TempDir files_;
};

TEST_F(SaveFailureTest, AResultsFileThatCannotBeWrittenShowsTheSaveFailedDialog) {
    tree_.Write("A/p1.bin", Bytes(9000, 'p'));
    tree_.Write("A/p2.bin", Bytes(9000, 'p'));
    auto vm = ScanPage({tree_.Path() / "A"});
    ASSERT_FALSE(vm->FileContentModels()->empty());
    for (const auto& target : Unwritable()) {
        SCOPED_TRACE(target.string());
        dialogs_->Shown.clear();
        dialogs_->Enqueue(Platform::ContentDialogResult::Primary);
        pickers_->Enqueue(target.string());
        Run(vm->SaveResultsCommand);
        ExpectFailureDialog("Duplicate results save failed.");
        EXPECT_FALSE(fs::is_regular_file(target));
    }
    EXPECT_EQ(pickers_->SavePickers.at(0).Title, R("SaveResultsText"));
}

TEST_F(SaveFailureTest, ASettingsBackupThatCannotBeWrittenShowsTheBackupFailedDialog) {
    auto vm = ViewModels::SettingsPageVM::Create();
    auto targets = Unwritable();
    targets.back() = files_.Path() / "taken.JQP";
    for (const auto& target : targets) {
        SCOPED_TRACE(target.string());
        dialogs_->Shown.clear();
        dialogs_->Enqueue(Platform::ContentDialogResult::Primary);
        pickers_->Enqueue(target.string());
        Run(vm->BackupCommand);
        ExpectFailureDialog(R("SettingsBackupFailedText"));
        EXPECT_NE(dialogs_->Shown[0].Content, R("BackedUpSettingsText"));
    }
    EXPECT_EQ(pickers_->SavePickers.at(0).Title, R("BackupSettingsText"));
}

} // namespace
} // namespace Velmora::Tests
