/*
 * Checks what the frame does when it navigates, using a page that logs its calls to a shared
 * vector. The fixture writes one working and one unparsable markup file to a temporary folder,
 * registers each under a page type name and installs handlers for failed navigations and unhandled
 * exceptions. The tests then navigate through a harness and compare the log, the current page and
 * the recorded failures.
 */
#include "PageHarness.h"
#include "Support/TestSupport.h"
#include "Platform/Async/FireAndForget.h"
#include "Views/Navigation/Page.h"
#include "Views/Navigation/PageRegistry.h"

#include <QUrl>

#include <gtest/gtest.h>

#include <exception>
#include <string>
#include <vector>

namespace Velmora::Tests {
namespace {

// Global because the frame creates the pages itself, which leaves a test no instance to hand a log
// to. SetUp must clear it, or the indices checked below would shift.
std::vector<std::string> g_calls;

// Records the order in which the frame drives a page.
class RecordingPage : public Views::Page {
public:
    RecordingPage() { g_calls.push_back("constructor"); }
    void OnNavigatedTo(const std::any& parameter) override {
        // The pointer form of any_cast gives null for an empty or differently typed parameter
        // instead of throwing, so navigating without one logs "navigatedTo:none".
        const auto* text = std::any_cast<std::string>(&parameter);
        g_calls.push_back("navigatedTo:" + (text ? *text : std::string("none")));
    }
    void OnDataContextChanged() override { g_calls.push_back("dataContextChanged"); }
};

class FrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_calls.clear();
        markup_ = dir_.Write("Recording.qml", "import QtQuick\nItem { objectName: \"recordingItem\"; required property QtObject page\n"
                                              "Component.onCompleted: page.objectName = \"markupLoaded\" }\n");
        broken_ = dir_.Write("Broken.qml", "import QtQuick\nItem { this is not QML }\n");
        Views::PageRegistry::Register<RecordingPage>("RecordingPage", QUrl::fromLocalFile(QString::fromStdString(markup_.string())));
        Views::PageRegistry::Register<RecordingPage>("BrokenPage", QUrl::fromLocalFile(QString::fromStdString(broken_.string())));
        failed_.clear();
        // Records first and then throws, so a test can see both that the handler ran and where its
        // exception ends up.
        Views::Frame::SetNavigationFailedHandler([this](const std::string& type) {
            failed_.push_back(type);
            throw std::runtime_error("Failed to load Page " + type);
        });
        Platform::UnhandledExceptions::SetHandler([this](std::exception_ptr e) {
            try {
                std::rethrow_exception(e);
            } catch (const std::exception& x) {
                unhandled_.push_back(x.what());
            }
        });
    }
    void TearDown() override {
        // Both handlers capture this fixture, so they must be gone before it is destroyed.
        Views::Frame::SetNavigationFailedHandler({});
        Platform::UnhandledExceptions::SetHandler({});
    }

    TempDir dir_;
    std::filesystem::path markup_, broken_;
    std::vector<std::string> failed_, unhandled_;
};

TEST_F(FrameTest, EachNavigationMakesANewPageInThePlatformOrder) {
    PageHarness harness;
    ASSERT_EQ(Views::Frame::Root(), harness.RootFrame());
    ASSERT_TRUE(harness.Navigate("RecordingPage", std::string("first")));
    // A QPointer becomes null when its object is deleted, so the check after the second navigation
    // never touches a dangling pointer.
    QPointer<Views::Page> first = harness.RootFrame()->currentPage();
    ASSERT_NE(first, nullptr);
    // The markup was loaded (with the page) before the arrival handler ran.
    EXPECT_EQ(first->objectName(), "markupLoaded");
    EXPECT_EQ(g_calls, (std::vector<std::string>{"constructor", "navigatedTo:first", "dataContextChanged"}));
    ASSERT_NE(harness.Find("recordingItem"), nullptr);
    EXPECT_EQ(harness.Find("recordingItem")->width(), harness.RootFrame()->width());

    ASSERT_TRUE(harness.Navigate("RecordingPage"));
    EXPECT_NE(harness.RootFrame()->currentPage(), nullptr);
    EXPECT_TRUE(first.isNull()) << "the old page is deleted, not reused";
    EXPECT_EQ(g_calls.back(), "dataContextChanged");
    // The first navigation logged entries 0 to 2, so the second page's constructor is entry 3.
    EXPECT_EQ(g_calls[3], "constructor");
    EXPECT_EQ(g_calls[4], "navigatedTo:none");
    EXPECT_EQ(harness.RootFrame()->currentPageType(), "RecordingPage");
}

TEST_F(FrameTest, APageThatFailsToLoadRaisesNavigationFailedAndKeepsTheCurrentPage) {
    PageHarness harness;
    ASSERT_TRUE(harness.Navigate("RecordingPage"));
    auto* shown = harness.RootFrame()->currentPage();
    // Two ways to fail: a registered type whose markup does not parse, and a name this fixture
    // never registers.
    for (const char* type : {"BrokenPage", "NoSuchPage"}) {
        SCOPED_TRACE(type);
        unhandled_.clear();
        failed_.clear();
        EXPECT_FALSE(harness.Navigate(type));
        EXPECT_EQ(failed_, std::vector<std::string>{type});
        // The handler's throw ended in the unhandled-exception handler, not in Qt.
        EXPECT_EQ(unhandled_, std::vector<std::string>{std::string("Failed to load Page ") + type});
        EXPECT_EQ(harness.RootFrame()->currentPage(), shown);
    }
}

} // namespace
} // namespace Velmora::Tests
