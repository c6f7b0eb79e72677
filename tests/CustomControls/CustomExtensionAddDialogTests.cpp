/*
 * Drives the dialog through a scripted host that types entries and presses buttons in place of a
 * user. One test leaves the dialog open and feeds it entry after entry, the other queues its
 * entries before each showing. Both check what the host saw against the dialog's own fields.
 */
#include "CustomControls/CustomExtensionAddDialog.h"
#include "Shared/Constants.h"
#include "Shared/Utility.h"
#include "Support/ScriptedDialogHost.h"
#include "Support/TestSupport.h"

#include <gtest/gtest.h>

using namespace Velmora;
using CustomControls::CustomExtensionAddDialog;
using Platform::ContentDialogResult;

namespace {

class CustomExtensionAddDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        Tests::TestDispatcher();
        host_ = Tests::ScriptedDialogHost::Install();
    }
    const std::string hint_ = Shared::Utility::GetResourceString(Shared::Constants::INVALID_FORMAT_ENTERED);
    std::shared_ptr<Tests::ScriptedDialogHost> host_;
};

TEST_F(CustomExtensionAddDialogTest, BadEntriesKeepTheDialogOpenWithTheFormatHint) {
    // An empty hint would equal an empty error text, and the comparisons below would then prove
    // nothing.
    ASSERT_FALSE(hint_.empty());
    CustomExtensionAddDialog dialog;
    // The task is kept, not awaited: the dialog has to stay open for the loop and ends with the
    // None answer below.
    auto task = dialog.ShowAsync();
    ASSERT_TRUE(host_->HasOpenDialog());
    EXPECT_TRUE(host_->Shown.back().TextInput.has_value());

    // A value accepted before stays while later entries are refused.
    dialog.ExtensionString = "earlier";
    // The entries break the comma list in different ways: nothing at all, an empty part at the
    // end, start or middle, then a space, dot, semicolon or non-ASCII letter.
    for (const char* entry : {"", "jpg,", ",jpg", "jpg,,png", "jp g", ".jpg", "jpg;png", "jp\xC3\xA9"}) {
        SCOPED_TRACE(entry);
        host_->Type(entry);
        EXPECT_FALSE(host_->Answer(ContentDialogResult::Primary));
        EXPECT_TRUE(host_->HasOpenDialog());
        EXPECT_EQ(host_->OpenError(), hint_);
        EXPECT_EQ(dialog.ErrorTextBlock(), hint_);
        EXPECT_EQ(dialog.ExtensionTextBox(), entry);
        EXPECT_EQ(dialog.ExtensionString, "earlier");
    }
    // Cancelling after a refused entry skips the check.
    host_->Type("png");
    EXPECT_TRUE(host_->Answer(ContentDialogResult::None));
    EXPECT_EQ(Tests::Await(std::move(task)), ContentDialogResult::None);
    EXPECT_EQ(dialog.ExtensionString, "earlier");
}

TEST_F(CustomExtensionAddDialogTest, GoodEntriesCloseWithPrimaryAndBecomeTheExtensionString) {
    for (const char* entry : {"jpg", "JPG,png,mp4", "7z"}) {
        SCOPED_TRACE(entry);
        CustomExtensionAddDialog dialog;
        host_->EnqueueEntry("jp g"); // refused first, then corrected in the same showing
        host_->EnqueueEntry(entry);
        EXPECT_EQ(Tests::Await(dialog.ShowAsync()), ContentDialogResult::Primary);
        EXPECT_EQ(dialog.ExtensionString, entry);
        EXPECT_TRUE(dialog.ErrorTextBlock().empty());
        EXPECT_FALSE(host_->HasOpenDialog());
    }
    // Refusals adds up over the showings: one "jp g" in each of three rounds gives three hints.
    EXPECT_EQ(host_->Refusals, (std::vector<std::string>(3, hint_)));
}

} // namespace
