// The main window's duplicate page at small and large sizes: every command stays inside the
// window. The screenshots are kept as artefacts ("<build>/screenshots/window-*").
#include "ScanPageTest.h"

#include "Interfaces/IChangesLogReader.h"
#include "Services/ChangesLogReaderXMLService.h"
#include "Platform/Mvvm/ServiceCollection.h"
#include "Shared/CoreAppSettings.h"
#include "Views/Navigation/PageRegistry.h"
#include "Views/Thumbnails/ThumbnailProvider.h"
#include "Views/Thumbnails/ThumbnailUrl.h"

#include <QTest>
#include <QtQuickTest/quicktest.h>

#include <filesystem>
#include <functional>

namespace Velmora::Tests {
namespace {

namespace fs = std::filesystem;

struct Size {
    int width, height;
};

// The bool parameter is the theme: each test hands it to PageHarness as its dark flag, so every
// TEST_P here runs once in light and once in dark.
class SmallWindowTest : public ScanPageTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        ScanPageTest::SetUp();
        Views::RegisterPages();
    }
    // Pumps and polls until the page has stopped working, then lets the layout finish. A timeout
    // fails the ASSERT, but that returns from this helper only: the calling test goes on and has
    // to check for itself that the page it wants is there.
    void Settle(PageHarness& harness) {
        ASSERT_TRUE(QTest::qWaitFor([&] {
            harness.Pump();
            auto* bar = harness.Find(QStringLiteral("scanProgressBar"));
            auto* busy = harness.Find(QStringLiteral("scanBusyIndicator"));
            // The progress bar holds up the wait only while it is visible, below 100 and the
            // folders list is hidden. At 42 with the folders list hidden the wait goes on; at 100,
            // or with the folders list back on screen, it ends.
            return !(busy && busy->isVisible()) && !(bar && bar->isVisible() && bar->property("value").toDouble() < 100 &&
                                                     !harness.Find(QStringLiteral("foldersList"))->isVisible());
        }));
        harness.Pump();
        // Qt Quick places laid-out items in the polish step, so positions read before it could
        // still be those of the earlier layout.
        QQuickTest::qWaitForPolish(harness.Window());
    }
    // True when the item is shown whole inside the window.
    static bool InWindow(PageHarness& harness, const char* name) {
        // A missing or hidden item counts as not in the window instead of failing by itself, which
        // lets a test accept either of two commands with ||.
        auto* item = harness.Find(QString::fromLatin1(name));
        if (!item || !item->isVisible()) return false;
        return InWindow(harness, item);
    }
    static bool InWindow(PageHarness& harness, QQuickItem* item) {
        // Compares in scene coordinates, so the nesting of the item does not matter. Half a pixel
        // is allowed for fractional layout: in an 800 wide window a right edge at 800.5 passes and
        // one at 801 fails. An item of no width is refused, since its empty rectangle could
        // otherwise pass.
        const QRectF r = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        const QSizeF w = harness.Window()->size();
        return item->width() > 0 && r.left() >= -0.5 && r.top() >= -0.5 && r.right() <= w.width() + 0.5 &&
               r.bottom() <= w.height() + 0.5;
    }
    // Serves both as the trace text and as the screenshot name: "folders" at 800x600 gives
    // "window-folders-800x600".
    static QString Name(const char* what, Size s) { return QStringLiteral("window-%1-%2x%3").arg(what).arg(s.width).arg(s.height); }
};

// Runs three stages on one harness, each building on the state the last one left: two chosen
// folders, the results of scanning them, then the same results sorted by size.
TEST_P(SmallWindowTest, EveryCommandOfTheDuplicatePageFitsTheWindow) {
    const bool dark = GetParam();
    WritePicture(tree_.Path() / "Holiday trip with a rather long folder name" / "beach.jpg", 200);
    WritePicture(tree_.Path() / "Holiday trip with a rather long folder name" / "forest.jpg", 110);
    // copy_file does not create missing parent folders, so Backup has to exist first. The copies
    // are identical to the originals, which gives the scan duplicates to list.
    fs::create_directories(tree_.Path() / "Backup");
    fs::copy_file(tree_.Path() / "Holiday trip with a rather long folder name" / "beach.jpg", tree_.Path() / "Backup" / "beach.jpg");
    fs::copy_file(tree_.Path() / "Holiday trip with a rather long folder name" / "forest.jpg", tree_.Path() / "Backup" / "forest.jpg");

    Shared::CoreAppSettings::SetIsGuideShown(true); // no first-run tip over the page
    PageHarness harness(dark);
    // The QML engine takes ownership of the provider, so it is not deleted here. It is added
    // before the navigation so that it is in place when the page asks for thumbnails.
    harness.Engine()->addImageProvider(QLatin1String(Views::ThumbnailUrl::ProviderId), new Views::ThumbnailProvider());
    ASSERT_TRUE(harness.Navigate("MainPage"));
    harness.Pump();
    for (const auto* folder : {"Holiday trip with a rather long folder name", "Backup"}) {
        // The picker's answer is queued before the click that asks for it.
        pickers_->Enqueue(P(folder));
        harness.Click(harness.Find(QStringLiteral("AddFolderAppBarButton")));
        harness.Pump();
    }
    const Size sizes[] = {{800, 600}, {1024, 768}, {1920, 1080}};
    for (const auto s : sizes) {
        SCOPED_TRACE(Name("folders", s).toStdString());
        harness.Window()->resize(s.width, s.height);
        harness.Pump();
        QQuickTest::qWaitForPolish(harness.Window());
        EXPECT_TRUE(InWindow(harness, "ScanButton"));
        EXPECT_TRUE(InWindow(harness, "AddFolderAppBarButton"));
        // The load command may give way to the overflow button in a narrow window; one of the two
        // has to be shown whole.
        EXPECT_TRUE(InWindow(harness, "LoadResultsAppBarButton") || InWindow(harness, "MoreCommandsButton"));
        // One remove button for each of the two folders added above.
        const auto removes = FindAll(harness.Window()->contentItem(), QStringLiteral("removeFolderButton"));
        ASSERT_EQ(removes.size(), 2u);
        for (auto* remove : removes) EXPECT_TRUE(InWindow(harness, remove));
        EXPECT_TRUE(InWindow(harness, "SettingsMenuItem"));
        // The entries that do not fit scroll, with the scroll bar shown as the cue.
        auto* entries = harness.Find(QStringLiteral("navigationScroll"));
        ASSERT_NE(entries, nullptr);
        auto* bar = qvariant_cast<QQuickItem*>(entries->property("entriesBar"));
        ASSERT_NE(bar, nullptr);
        const bool overflows = entries->property("contentHeight").toReal() > entries->property("availableHeight").toReal();
        // The entries are expected to overflow at 800x600 only; at heights 768 and 1080 they have
        // to fit.
        EXPECT_EQ(overflows, s.height == 600);
        // Comparing for equality checks both directions: the bar has to be on when entries
        // overflow, and must not be forced on when they all fit.
        EXPECT_EQ(bar->isVisible() && bar->property("policy").toInt() == 2 /* AlwaysOn */, overflows);
        if (overflows) {
            // The bar fades in.
            auto* thumb = qvariant_cast<QQuickItem*>(bar->property("contentItem"));
            ASSERT_NE(thumb, nullptr);
            EXPECT_TRUE(QTest::qWaitFor([&] { return thumb->opacity() >= 1.0; }));
        }
        harness.Grab(Name("folders", s));
    }

    // The loop left the window at 1920x1080; the scan starts from the middle size.
    harness.Window()->resize(1024, 768);
    harness.Pump();
    QQuickTest::qWaitForPolish(harness.Window());
    harness.Click(harness.Find(QStringLiteral("ScanButton")));
    Settle(harness);
    // Settle also ends while the folders list is still shown, so this makes sure that the results
    // are really there before they are measured.
    ASSERT_TRUE(harness.Find(QStringLiteral("duplicatesListView"))->isVisible());
    for (const auto s : sizes) {
        SCOPED_TRACE(Name("results", s).toStdString());
        harness.Window()->resize(s.width, s.height);
        harness.Pump();
        QQuickTest::qWaitForPolish(harness.Window());
        for (const char* name : {"SortAppBarButton", "SelectionAppBarButton", "ClearAppBarButton", "DeleteButton",
                                 "BackupButton", "duplicateCountText", "duplicatesSizeText"})
            EXPECT_TRUE(InWindow(harness, name)) << name;
        EXPECT_TRUE(InWindow(harness, "SaveResultsAppBarButton") || InWindow(harness, "MoreCommandsButton"));
        for (const auto* button : {"viewFileButton", "viewFolderButton"}) {
            const auto found = FindAll(harness.Window()->contentItem(), QString::fromLatin1(button));
            // Without this check an empty result would let the loop below pass without testing a
            // single button.
            EXPECT_FALSE(found.empty()) << button;
            for (auto* item : found) EXPECT_TRUE(InWindow(harness, item)) << button;
        }
        harness.Grab(Name("results", s));
    }
    // The sort menu marks the order the list was sorted with.
    harness.Window()->resize(1024, 768);
    harness.Pump();
    QQuickTest::qWaitForPolish(harness.Window());
    harness.Click(harness.Find(QStringLiteral("SortAppBarButton")));
    auto* bySize = harness.Find(QStringLiteral("sortBySize"));
    ASSERT_NE(bySize, nullptr);
    // Ascending size must not be the starting order, or the check after the click would prove
    // nothing.
    EXPECT_FALSE(bySize->property("checked").toBool());
    harness.Click(bySize);
    Settle(harness);
    harness.Click(harness.Find(QStringLiteral("SortAppBarButton")));
    // The menu has been closed and opened again, so the entry is looked up anew rather than
    // through the old pointer.
    bySize = harness.Find(QStringLiteral("sortBySize"));
    ASSERT_NE(bySize, nullptr);
    EXPECT_TRUE(bySize->property("checked").toBool());
    EXPECT_FALSE(harness.Find(QStringLiteral("sortBySizeDesc"))->property("checked").toBool());
    EXPECT_TRUE(unhandled_.empty());
}

// Every control of every page lies within the window's width at 800x600 (pages may scroll
// down, never sideways).
TEST_P(SmallWindowTest, EveryPageFitsTheWindowsWidth) {
    const bool dark = GetParam();
    Shared::CoreAppSettings::SetIsGuideShown(true);
    PageHarness harness(dark);
    harness.Engine()->addImageProvider(QLatin1String(Views::ThumbnailUrl::ProviderId), new Views::ThumbnailProvider());
    harness.Window()->resize(800, 600);
    ASSERT_TRUE(harness.Navigate("MainPage"));
    harness.Pump();
    struct Entry {
        const char* name;
        const char* page;
    };
    // The first string finds the entry in the navigation pane; the second names the trace and the
    // screenshot, and picks out the support page for its extra check.
    for (const auto& e : {Entry{"EmptyFoldersMenuItem", "empty-folders"}, Entry{"SupportMenuItem", "support"},
                          Entry{"AboutMenuItem", "about"}, Entry{"MoreMenuItem", "more"},
                          Entry{"SettingsMenuItem", "settings"}, Entry{"LibrariesMenuItem", "libraries"}}) {
        SCOPED_TRACE(e.page);
        auto* entry = harness.Find(QString::fromLatin1(e.name));
        ASSERT_NE(entry, nullptr);
        // Emits the signal directly instead of clicking with the mouse, so it also works for an
        // entry that is scrolled out of the pane at this height.
        QMetaObject::invokeMethod(entry, "clicked");
        harness.Pump();
        QQuickTest::qWaitForPolish(harness.Window());
        auto* frame = harness.Find(QStringLiteral("MasterPageContentFrame"));
        ASSERT_NE(frame, nullptr);
        std::vector<QQuickItem*> controls;
        // A std::function, because the lambda has to call itself. A hidden item ends the descent
        // for its whole subtree, and only controls that Tab can stop at are kept, so plain labels
        // and containers are not measured.
        std::function<void(QQuickItem*)> collect = [&](QQuickItem* item) {
            if (!item->isVisible()) return;
            if (item->inherits("QQuickControl") && item->activeFocusOnTab()) controls.push_back(item);
            for (auto* child : item->childItems()) collect(child);
        };
        collect(frame);
        for (auto* control : controls) {
            const QRectF r = control->mapRectToScene(QRectF(0, 0, control->width(), control->height()));
            // Only the right edge is checked, with the same half pixel of tolerance: a control at
            // 640 with width 160 ends at 800 and passes, one with width 170 ends at 810 and fails.
            EXPECT_LE(r.right(), 800.5) << control->objectName().toStdString() << " "
                                        << control->metaObject()->className();
        }
        // Wrapped in std::string because == on two char pointers would compare addresses, not
        // text.
        if (std::string(e.page) == "support") {
            // Where the log is kept, not only "the data folder".
            auto* folder = harness.Find(QStringLiteral("logFolderPathText"));
            ASSERT_NE(folder, nullptr);
            EXPECT_EQ(folder->property("text").toString().toStdString(), data_->Dir().Str());
        }
        harness.Grab(QStringLiteral("window-%1-800x600").arg(QString::fromLatin1(e.page)));
    }
}

// What's new at 800x600: a wrapped change keeps its lines indented under its text, right of
// its bullet.
TEST(WhatsNewWindowTest, WrappedChangesStayIndentedUnderTheirText) {
    // A plain TEST has no fixture, so the application, dispatcher, services and pages are set up
    // here before the harness is made.
    PageHarness::Application();
    TestDispatcher();
    // The container is shared by the whole process; services left by an earlier test are dropped
    // before new ones are configured.
    Platform::Ioc::Default().ResetForTests();
    Platform::ServiceCollection services;
    services.AddSingleton<Interfaces::IChangesLogReader, Services::ChangesLogReaderXMLService>();
    Platform::Ioc::Default().ConfigureServices(services.BuildServiceProvider());
    Views::RegisterPages();
    PageHarness harness;
    harness.Window()->resize(800, 600);
    ASSERT_TRUE(harness.Navigate("WhatsNewPage", std::string("1.0.0.0")));
    std::vector<QQuickItem*> changes;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        harness.Pump();
        // The condition runs again on each poll, so items gathered by an earlier pass are thrown
        // away first.
        changes.clear();
        std::function<void(QQuickItem*)> collect = [&](QQuickItem* item) {
            if (!item->isVisible()) return;
            if (item->objectName() == QLatin1String("changeText")) changes.push_back(item);
            for (auto* child : item->childItems()) collect(child);
        };
        collect(harness.Window()->contentItem());
        return !changes.empty();
    }));
    QQuickTest::qWaitForPolish(harness.Window());
    bool wrapped = false;
    for (auto* change : changes) {
        wrapped = wrapped || change->property("lineCount").toInt() > 1;
        // Every change has to start at the same x as the first one. front() is valid because the
        // wait above ends only once a change is found.
        EXPECT_EQ(change->mapToScene({0, 0}).x(), changes.front()->mapToScene({0, 0}).x());
        EXPECT_GT(change->mapToScene({0, 0}).x(), 40);
    }
    // At least one change has to take more than one line, or the test would say nothing about
    // wrapping.
    EXPECT_TRUE(wrapped);
    harness.Grab(QStringLiteral("window-whats-new-800x600"));

    // Leaves the shared container empty for the tests that follow.
    Platform::Ioc::Default().ResetForTests();
}

// The name generator turns the parameter into the end of the test name: false gives "Light" and
// true gives "Dark", as in Themes/SmallWindowTest.EveryPageFitsTheWindowsWidth/Dark.
INSTANTIATE_TEST_SUITE_P(Themes, SmallWindowTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Dark" : "Light"; });

} // namespace
} // namespace Velmora::Tests
