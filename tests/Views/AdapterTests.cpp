/*
 * Checks the adapter between the duplicates view model and QML in both directions. Setters called
 * on the view model must show up as signals and typed values on the adapter, and calls on the
 * adapter must run the view model's commands. An exception from a command ends in the process-wide
 * handler, which the fixture turns into a list of messages.
 */
#include "PageHarness.h"
#include "Support/TestSupport.h"
#include "Platform/Resources.h"
#include "Views/Adapters/ScanDuplicatesPageVMBaseAdapter.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <exception>

namespace Velmora::Tests {
namespace {

using Platform::Visibility;

class AdapterTest : public ::testing::Test {
protected:
    void SetUp() override {
        PageHarness::Application();
        vm_ = std::make_shared<Shared::ScanDuplicatesPageVMBase>();
        // An exception_ptr can be read only by rethrowing it. Just the message is kept, so that
        // tests can compare plain strings.
        Platform::UnhandledExceptions::SetHandler([this](std::exception_ptr e) {
            try {
                std::rethrow_exception(e);
            } catch (const std::exception& x) {
                unhandled_.push_back(x.what());
            }
        });
    }
    // The handler captures this fixture, so it must be gone before the fixture is.
    void TearDown() override { Platform::UnhandledExceptions::SetHandler({}); }
    std::shared_ptr<Shared::ScanDuplicatesPageVMBase> vm_;
    std::vector<std::string> unhandled_;
};

TEST_F(AdapterTest, ViewModelChangesReachTheTypedProperties) {
    Views::ScanDuplicatesPageVMBaseAdapter adapter(vm_);
    QSignalSpy analyzing(&adapter, &Views::VMBaseAdapter::isAnalyzingChanged);
    QSignalSpy visibility(&adapter, &Views::VMBaseAdapter::folderListVisibilityChanged);
    QSignalSpy size(&adapter, &Views::ScanDuplicatesPageVMBaseAdapter::totalDuplicatesSizeChanged);

    vm_->SetIsAnalyzing(true);
    vm_->SetFolderListVisibility(Visibility::Collapsed);
    vm_->SetTotalDuplicatesSize(1536);
    vm_->SetClearButtonEnabled(true);
    EXPECT_EQ(analyzing.count(), 1);
    EXPECT_TRUE(adapter.isAnalyzing());
    EXPECT_EQ(visibility.count(), 1);
    EXPECT_FALSE(adapter.folderListVisible());
    // Follows from the folder list alone: collapsing that list is what shows the results.
    EXPECT_TRUE(adapter.resultListVisible());
    EXPECT_EQ(size.count(), 1);
    // 1536 bytes are 1.5 KB, shown without decimals as "2 KB".
    EXPECT_EQ(adapter.totalDuplicatesSizeText().toStdString(),
              "2 KB " + Platform::Resources::GetString("CanBeDeletedText"));
    EXPECT_TRUE(adapter.clearButtonEnabled());

    // A new result list reaches the list model.
    vm_->SetFileContentModels(std::make_shared<Shared::FileRowList>(
        std::vector{std::make_shared<Models::FileContentModelToDisplay>()}));
    EXPECT_EQ(adapter.fileContentModels()->rowCount(), 1);
}

TEST_F(AdapterTest, AFailingCommandGoesToTheUnhandledHandlerAndTheAdapterUnsubscribesWhenGone) {
    std::any given;
    // Records its argument before throwing, so the test can tell a command that ran and failed
    // from one that was never reached.
    vm_->SortCommand = std::make_shared<Platform::RelayCommandOf<std::string>>([&](std::string key) {
        given = key;
        throw std::runtime_error("sort failed");
    });
    {
        // The inner scope destroys the adapter before the checks below, which look at what it
        // leaves behind in the view model.
        Views::ScanDuplicatesPageVMBaseAdapter adapter(vm_);
        adapter.sort(QStringLiteral("BySize"));
        adapter.backup(); // not set by this view model: nothing happens
    }
    EXPECT_EQ(std::any_cast<std::string>(given), "BySize");
    EXPECT_EQ(unhandled_, std::vector<std::string>{"sort failed"});
    EXPECT_FALSE(vm_->PropertyChanged.HasSubscribers());
    vm_->SetIsAnalyzing(true); // must not reach the destroyed adapter
}

} // namespace
} // namespace Velmora::Tests
