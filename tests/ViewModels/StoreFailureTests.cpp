// A store that stops taking a scan's records stops the scan with a dialog that says why,
// and no partial list is shown as if it were complete.
#include "DuplicatePageTestSupport.h"

#include "DataModel/Context/StorageContext.h"
#include "ViewModels/PageMessages.h"

#include <SQLiteCpp/Exception.h>
#include <sqlite3.h>

#include <atomic>

namespace Velmora::Tests {
namespace {

using DataModel::Context::StorageContext;

class StoreFailureTest : public DuplicatePageTest {
protected:
    void TearDown() override {
        StorageContext::SetWriteHook(nullptr);
        DuplicatePageTest::TearDown();
    }
};

TEST_F(StoreFailureTest, AStoreThatStopsTakingRecordsStopsTheScanAndSaysWhy) {
    struct Case {
        int code;
        const char* shown;
    };
    const std::vector<Case> cases = {
        {SQLITE_FULL, "StoreNoSpaceText"},
        {SQLITE_BUSY, "StoreLockedText"},
    };
    // 300 pairs: the walk stores its records in several batches.
    for (int i = 0; i < 300; ++i) {
        const char seed = static_cast<char>('a' + i % 26);
        const auto name = std::to_string(i);
        tree_.Write("A/" + name + "-1.bin", Bytes(9000 + i, seed));
        tree_.Write("A/" + name + "-2.bin", Bytes(9000 + i, seed));
    }
    for (const auto& c : cases) {
        auto vm = MakePage();
        AddFolder(*vm, tree_.Path() / "A");
        // The first batch is stored, then the drive is full (or the lock is never let go).
        std::atomic<int> writes {0};
        StorageContext::SetWriteHook([&writes, code = c.code] {
            if (++writes > 1) throw SQLite::Exception("stand-in store failure", code);
        });
        dialogs_->Shown.clear();
        dialogs_->Enqueue(Platform::ContentDialogResult::Primary);
        Run(vm->ScanFoldersCommand);
        StorageContext::SetWriteHook(nullptr);
        ASSERT_EQ(dialogs_->Shown.size(), 1U) << c.shown;
        EXPECT_EQ(dialogs_->Shown[0].Title, R("StoreFailedTitleText"));
        EXPECT_NE(dialogs_->Shown[0].Content.find(R(c.shown)), std::string::npos) << dialogs_->Shown[0].Content;
        EXPECT_TRUE(Rows(*vm).empty()) << c.shown;
        EXPECT_EQ(vm->FolderListVisibility(), Platform::Visibility::Visible);
        EXPECT_TRUE(vm->IsFolderViewEnabled());
        EXPECT_FALSE(vm->IsBusy());
        for (const auto& e : unhandled_) ADD_FAILURE() << ViewModels::PageMessages::MessageOf(e);
        unhandled_.clear();
    }
}

} // namespace
} // namespace Velmora::Tests
