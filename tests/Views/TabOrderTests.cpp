// The whole window by keyboard alone: Tab from the first control of each page reaches every
// enabled control the page shows, with the focus in view; the navigation pane moves with the
// arrow keys and opens with Enter; the settings expanders open with Enter or Space. Writes the
// accessible role and name of every control per page to build/accessible-controls.txt and
// keeps screenshots of the focus frame in both themes.
#include "PageHarness.h"
#include "ProgramPagesTest.h"
#include "Support/TestSupport.h"
#include "ViewModels/StoreAndDialogServices.h"

#include "Shared/CoreAppSettings.h"
#include "Views/Navigation/PageRegistry.h"
#include "Views/Pages/MainPage.h"
#include "Views/Pages/ScanDuplicatesPage.h"

#include <QAccessible>
#include <QFile>
#include <QMetaEnum>
#include <QTest>
#include <QTextStream>
#include <QtQuickTest/quicktest.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <set>

namespace Velmora::Tests {
namespace {

using Views::MainPage;

QString Describe(QQuickItem* item) {
    if (!item) return QStringLiteral("(none)");
    auto* accessible = QAccessible::queryAccessibleInterface(item);
    const auto name = accessible ? accessible->text(QAccessible::Name) : QString();
    return QStringLiteral("%1 \"%2\"").arg(item->objectName().isEmpty() ? QString::fromLatin1(item->metaObject()->className()) : item->objectName(), name);
}

void Collect(QQuickItem* item, const std::function<void(QQuickItem*)>& visit) {
    if (!item || !item->isVisible()) return;
    visit(item);
    for (auto* child : item->childItems()) Collect(child, visit);
}

// The list of one Tab stop around the item (its current row stands for all rows), if any.
QQuickItem* OneStopList(QQuickItem* item) {
    for (auto* p = item->parentItem(); p; p = p->parentItem())
        if (p->inherits("QQuickListView") && p->activeFocusOnTab()) return p;
    return nullptr;
}

// Whether the item is the row (or inside the row) the list shows as current.
bool InCurrentRow(QQuickItem* item, QQuickItem* list) {
    auto* current = list->property("currentItem").value<QQuickItem*>();
    for (auto* p = item; p && p != list; p = p->parentItem())
        if (p == current) return true;
    return false;
}

// What the user can operate on the page: buttons of every kind (menu entries, check boxes,
// switches, rows with an action), combo boxes and text fields that are shown and enabled. A
// chosen folder's row only holds its controls. Of a list with one Tab stop, the current row.
std::vector<QQuickItem*> Controls(QQuickItem* root, bool enabledOnly = true) {
    std::vector<QQuickItem*> controls;
    Collect(root, [&](QQuickItem* item) {
        const bool control = item->inherits("QQuickAbstractButton") || item->inherits("QQuickComboBox") ||
                             item->inherits("QQuickTextInput");
        if (!control || (enabledOnly && !item->isEnabled())) return;
        // A combo box's own text and a popup's parts are the combo box.
        if (item->inherits("QQuickTextInput") && item->parentItem() && item->parentItem()->inherits("QQuickComboBox")) return;
        if (QString::fromLatin1(item->metaObject()->className()).startsWith(QLatin1String("ChosenFolderRow"))) return;
        if (auto* list = OneStopList(item); list && !InCurrentRow(item, list)) return;
        controls.push_back(item);
    });
    return controls;
}

// Whether the item lies inside the window and inside every clipping view around it.
bool InView(QQuickItem* item, QQuickWindow* window) {
    const auto rect = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    if (!QRectF(0, 0, window->width(), window->height()).intersects(rect)) return false;
    for (auto* p = item->parentItem(); p; p = p->parentItem()) {
        if (!p->clip()) continue;
        if (!p->mapRectToScene(QRectF(0, 0, p->width(), p->height())).intersects(rect)) return false;
    }
    return true;
}

class TabOrderTest : public ProgramPagesTest {
protected:
    void SetUp() override {
        ProgramPagesTest::SetUp();
        // As while a screen reader runs: the controls keep their accessible state up to date.
        QAccessible::setActive(true);
    }
    std::string P(const std::string& relative) const { return (tree_.Path() / relative).string(); }
    MainPage* Open(PageHarness& harness) {
        EXPECT_TRUE(harness.Navigate("MainPage"));
        harness.Window()->resize(1000, 700);
        harness.Pump();
        return qobject_cast<MainPage*>(harness.RootFrame()->currentPage());
    }
    static void Key(PageHarness& harness, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(harness.Window(), key, modifiers);
        harness.Pump();
        QQuickTest::qWaitForPolish(harness.Window());
    }
    // Tabs (or Shift+Tabs) from the item round the window back to it; the items focused.
    static std::vector<QQuickItem*> Walk(PageHarness& harness, QQuickItem* first, bool forward) {
        first->forceActiveFocus(Qt::TabFocusReason);
        harness.Pump();
        std::vector<QQuickItem*> focused{first};
        for (int i = 0; i < 300; ++i) {
            Key(harness, forward ? Qt::Key_Tab : Qt::Key_Backtab);
            auto* item = harness.Window()->activeFocusItem();
            if (!item || item == first) break;
            EXPECT_TRUE(InView(item, harness.Window())) << "the focused control is out of view: " << Describe(item).toStdString();
            focused.push_back(item);
        }
        EXPECT_EQ(harness.Window()->activeFocusItem(), first) << "Tab comes round to the first control";
        return focused;
    }
    // Checks that both walks reach every control, and writes them to the controls list.
    void ExpectAllReached(PageHarness& harness, const QString& pageName, const char* firstName = "firstMenuItem") {
        SCOPED_TRACE(pageName.toStdString());
        auto* first = harness.Find(QString::fromLatin1(firstName));
        ASSERT_NE(first, nullptr);
        const auto controls = Controls(harness.Window()->contentItem());
        for (bool forward : {true, false}) {
            SCOPED_TRACE(forward ? "Tab" : "Shift+Tab");
            const auto walked = Walk(harness, first, forward);
            const std::set<QQuickItem*> reached(walked.begin(), walked.end());
            for (auto* control : controls) {
                // A row of a one-stop list is reached when its list takes the focus.
                const bool viaRow = OneStopList(control) && std::any_of(walked.begin(), walked.end(), [&](QQuickItem* w) {
                                        return InCurrentRow(w, OneStopList(control));
                                    });
                if (!forward && viaRow) continue;
                EXPECT_TRUE(reached.count(control) > 0) << "not reached: " << Describe(control).toStdString();
            }
        }
        for (auto* control : controls) {
            auto* accessible = QAccessible::queryAccessibleInterface(control);
            ASSERT_NE(accessible, nullptr);
            EXPECT_FALSE(accessible->text(QAccessible::Name).trimmed().isEmpty()) << "no accessible name: " << Describe(control).toStdString();
            // What a click does, assistive technology does by an action: every control but a
            // text field offers Press or Toggle. A list's row takes no click of its own (its
            // check box and buttons are its controls).
            if (control->inherits("QQuickTextInput")) continue;
            if (auto* list = OneStopList(control); list && control->parentItem() == list->property("contentItem").value<QQuickItem*>())
                continue;
            const auto actions = accessible->actionInterface() ? accessible->actionInterface()->actionNames() : QStringList();
            EXPECT_TRUE(actions.contains(QAccessibleActionInterface::pressAction()) ||
                        actions.contains(QAccessibleActionInterface::toggleAction()))
                << "no press or toggle action: " << Describe(control).toStdString();
        }
        Note(harness, pageName);
    }
    // Appends the shown page's controls (disabled ones too), with role and name, to the list;
    // the navigation pane once.
    static void Note(PageHarness& harness, const QString& pageName) {
        static bool started = false;
        QFile file(QStringLiteral(VELMORA_SCREENSHOT_DIR "/../accessible-controls.txt"));
        ASSERT_TRUE(file.open(started ? QIODevice::Append : QIODevice::WriteOnly | QIODevice::Truncate));
        QTextStream out(&file);
        const auto roles = QMetaEnum::fromType<QAccessible::Role>();
        auto write = [&](QQuickItem* root) {
            for (auto* control : Controls(root, false)) {
                auto* accessible = QAccessible::queryAccessibleInterface(control);
                if (!accessible) {
                    ADD_FAILURE() << "no accessible interface: " << Describe(control).toStdString();
                    continue;
                }
                out << "- " << roles.valueToKey(accessible->role()) << " \"" << accessible->text(QAccessible::Name) << "\""
                    << (control->objectName().isEmpty() ? QString() : QStringLiteral(" `%1`").arg(control->objectName()))
                    << (control->isEnabled() ? QString() : QStringLiteral(" (disabled)")) << "\n";
            }
        };
        auto* pane = harness.Find(QStringLiteral("MasterNavigationView"));
        if (!started && pane) {
            out << "## Navigation pane (every page of the main page)\n";
            write(pane);
            out << "\n";
        }
        started = true;
        auto* content = harness.Find(QStringLiteral("MasterPageContentFrame"));
        auto* page = content ? content->property("currentItem").value<QQuickItem*>() : harness.RootFrame()->currentItem();
        ASSERT_NE(page, nullptr);
        auto* accessible = QAccessible::queryAccessibleInterface(page);
        out << "## " << pageName << " — page: " << roles.valueToKey(accessible->role()) << " \"" << accessible->text(QAccessible::Name) << "\"\n";
        write(page);
        out << "\n";
    }
    void AddFolder(PageHarness& harness, const std::string& path) {
        pickers_->Enqueue(path);
        harness.Find(QStringLiteral("AddFolderAppBarButton"))->forceActiveFocus(Qt::TabFocusReason);
        const auto rows = harness.Find(QStringLiteral("foldersList"))->property("count").toInt();
        Key(harness, Qt::Key_Return);
        ASSERT_TRUE(harness.WaitFor([&] { return harness.Find(QStringLiteral("foldersList"))->property("count").toInt() == rows + 1; }));
    }
};

TEST_F(TabOrderTest, TabFromTheFirstControlReachesEveryControlOfEachPage) {
    tree_.Write("One/a.jpg", std::string(9000, 'a'));
    tree_.Write("Two/a.jpg", std::string(9000, 'a'));
    tree_.MakeDir("Empty/nothing");
    PageHarness harness;
    auto* main = Open(harness);
    ASSERT_NE(main, nullptr);

    // Every entry of the pane in turn, with its page as it first shows.
    const std::vector<std::pair<int, const char*>> entries = {
        {0, "Images"}, {8, "Empty folders"}, {9, "Support"}, {10, "About"}, {11, "More"}};
    for (const auto& [index, name] : entries) {
        main->selectItem(index);
        harness.Pump();
        ExpectAllReached(harness, QString::fromLatin1(name));
    }

    // The duplicate page with chosen folders, then with results.
    main->selectItem(5);
    harness.Pump();
    AddFolder(harness, P("One"));
    AddFolder(harness, P("Two"));
    ExpectAllReached(harness, QStringLiteral("All file types, two folders chosen"));
    harness.Find(QStringLiteral("ScanButton"))->forceActiveFocus(Qt::TabFocusReason);
    Key(harness, Qt::Key_Return);
    auto* list = harness.Find(QStringLiteral("duplicatesListView"));
    ASSERT_TRUE(harness.WaitFor([&] { return list && list->isVisible() && list->property("count").toInt() == 3; }));
    EXPECT_TRUE(list->hasActiveFocus()) << "after a scan the focus is on the first result";
    EXPECT_EQ(list->property("currentIndex").toInt(), 1);
    ExpectAllReached(harness, QStringLiteral("All file types, results"));

    // Settings (leaving the results is confirmed), with both sections open and a row in each.
    dialogs_->Enqueue(Platform::ContentDialogResult::Primary);
    main->selectItem(MainPage::SettingsIndex);
    harness.Pump();
    for (const char* header : {"ExcludeFoldersExpanderHeader", "CustomExtensionsExpanderHeader"}) {
        harness.Find(QString::fromLatin1(header))->forceActiveFocus(Qt::TabFocusReason);
        Key(harness, Qt::Key_Return);
    }
    pickers_->Enqueue(P("Two"));
    dialogs_->Enqueue(Platform::ContentDialogResult::Primary);
    dialogs_->EnqueueEntry("psd");
    for (const char* add : {"AddExcludedFolderButton", "AddCustomExtensionButton"}) {
        harness.Find(QString::fromLatin1(add))->forceActiveFocus(Qt::TabFocusReason);
        Key(harness, Qt::Key_Space);
    }
    ASSERT_TRUE(harness.WaitFor([&] {
        return harness.Find(QStringLiteral("ExcludedFolderList"))->property("count").toInt() == 1 &&
               harness.Find(QStringLiteral("CustomExtensionList"))->property("count").toInt() == 1;
    }));
    ExpectAllReached(harness, QStringLiteral("Settings, both sections open"));

    // The what's-new page, shown in the window's own frame at start-up.
    ASSERT_TRUE(harness.Navigate("WhatsNewPage"));
    ExpectAllReached(harness, QStringLiteral("What's new"), "ContinueButton");
    EXPECT_TRUE(unhandled_.empty());
}

TEST_F(TabOrderTest, ThePaneMovesWithTheArrowsAndOpensWithEnterAndTheExpandersOpenByKey) {
    PageHarness harness;
    auto* main = Open(harness);
    ASSERT_NE(main, nullptr);
    auto* first = harness.Find(QStringLiteral("firstMenuItem"));
    first->forceActiveFocus(Qt::TabFocusReason);
    auto* accessible = QAccessible::queryAccessibleInterface(first);
    EXPECT_TRUE(accessible->state().selectable);
    EXPECT_TRUE(accessible->state().selected) << "the shown page's entry is selected";
    Key(harness, Qt::Key_Up);
    EXPECT_EQ(harness.Window()->activeFocusItem(), first) << "the first entry stays the first";
    for (int i = 0; i < 11; ++i) Key(harness, Qt::Key_Down);
    EXPECT_EQ(harness.Window()->activeFocusItem()->objectName(), QStringLiteral("MoreMenuItem"));
    Key(harness, Qt::Key_Down);
    EXPECT_EQ(harness.Window()->activeFocusItem()->objectName(), QStringLiteral("SettingsMenuItem"));
    Key(harness, Qt::Key_Down);
    EXPECT_EQ(harness.Window()->activeFocusItem()->objectName(), QStringLiteral("SettingsMenuItem")) << "the last stays the last";
    Key(harness, Qt::Key_Return);
    ASSERT_EQ(main->contentFrame()->currentPageType(), "SettingsPage");
    EXPECT_EQ(main->selectedIndex(), MainPage::SettingsIndex);
    EXPECT_FALSE(QAccessible::queryAccessibleInterface(first)->state().selected);
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(harness.Find(QStringLiteral("SettingsMenuItem")))->state().selected);
    // Each page is named by what it shows.
    auto* pageItem = main->contentFrame()->currentItem();
    EXPECT_EQ(QAccessible::queryAccessibleInterface(pageItem)->text(QAccessible::Name), QStringLiteral("Settings"));

    // Space on the audio entry opens the audio page, named by its kind.
    harness.Find(QStringLiteral("AudioMenuItem"))->forceActiveFocus(Qt::TabFocusReason);
    Key(harness, Qt::Key_Space);
    ASSERT_EQ(main->contentFrame()->currentPageType(), "ScanDuplicatesPage");
    EXPECT_EQ(QAccessible::queryAccessibleInterface(main->contentFrame()->currentItem())->text(QAccessible::Name),
              QStringLiteral("Music and audio"));
    auto* progress = harness.Find(QStringLiteral("scanProgressBar"));
    ASSERT_NE(progress, nullptr);
    auto* bar = QAccessible::queryAccessibleInterface(progress);
    EXPECT_EQ(bar->text(QAccessible::Name), QStringLiteral("Scan progress"));
    auto* scan = qobject_cast<Views::ScanDuplicatesPage*>(main->contentFrame()->currentPage());
    ASSERT_NE(scan, nullptr);
    scan->ViewModel()->SetScanProgress(42);
    harness.Pump();
    EXPECT_EQ(bar->text(QAccessible::Description).toStdString(), "42 percent");

    // The expanders: Enter and Space open and close them; the state is told as checked.
    main->selectItem(MainPage::SettingsIndex);
    harness.Pump();
    auto* section = harness.Find(QStringLiteral("ExcludeFoldersExpander"));
    auto* header = harness.Find(QStringLiteral("ExcludeFoldersExpanderHeader"));
    ASSERT_NE(header, nullptr);
    auto* headerAccessible = QAccessible::queryAccessibleInterface(header);
    EXPECT_EQ(headerAccessible->text(QAccessible::Name).toStdString(), "Excluded folders");
    // Qt Quick has no expanded state: a header that opens and closes is a check box, checked
    // while open.
    EXPECT_EQ(headerAccessible->role(), QAccessible::CheckBox);
    EXPECT_EQ(headerAccessible->childCount(), 0) << "the arrow and the labels are not read apart";
    header->forceActiveFocus(Qt::TabFocusReason);
    EXPECT_FALSE(headerAccessible->state().checked);
    Key(harness, Qt::Key_Return);
    EXPECT_TRUE(section->property("expanded").toBool());
    EXPECT_TRUE(headerAccessible->state().checked);
    Key(harness, Qt::Key_Space);
    EXPECT_FALSE(section->property("expanded").toBool());
    headerAccessible->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(section->property("expanded").toBool());
    headerAccessible->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_FALSE(section->property("expanded").toBool());
    EXPECT_TRUE(unhandled_.empty());
}

// The focus frame in both themes, kept for a look by eye: a navigation entry, a result row and
// a settings expander with the keyboard focus.
TEST_F(TabOrderTest, ScreenshotsOfTheFocusFrameInLightAndDark) {
    tree_.Write("One/a.jpg", std::string(9000, 'a'));
    tree_.Write("Two/a.jpg", std::string(9000, 'a'));
    for (bool dark : {false, true}) {
        SCOPED_TRACE(dark);
        PageHarness harness(dark);
        auto* main = Open(harness);
        ASSERT_NE(main, nullptr);
        harness.Find(QStringLiteral("firstMenuItem"))->forceActiveFocus(Qt::TabFocusReason);
        Key(harness, Qt::Key_Down);
        Key(harness, Qt::Key_Down);
        ASSERT_EQ(harness.Window()->activeFocusItem()->objectName(), QStringLiteral("VideosMenuItem"));
        harness.Grab(QStringLiteral("focus-navigation-entry"));

        main->selectItem(5);
        harness.Pump();
        AddFolder(harness, P("One"));
        AddFolder(harness, P("Two"));
        harness.Find(QStringLiteral("ScanButton"))->forceActiveFocus(Qt::TabFocusReason);
        Key(harness, Qt::Key_Return);
        auto* list = harness.Find(QStringLiteral("duplicatesListView"));
        ASSERT_TRUE(harness.WaitFor([&] { return list && list->isVisible() && list->hasActiveFocus(); }));
        Key(harness, Qt::Key_Down);
        harness.Grab(QStringLiteral("focus-result-row"));

        dialogs_->Enqueue(Platform::ContentDialogResult::Primary);
        main->selectItem(MainPage::SettingsIndex);
        harness.Pump();
        auto* header = harness.Find(QStringLiteral("CustomExtensionsExpanderHeader"));
        ASSERT_NE(header, nullptr);
        header->forceActiveFocus(Qt::TabFocusReason);
        harness.Pump();
        harness.Grab(QStringLiteral("focus-settings-expander"));
    }
    EXPECT_TRUE(unhandled_.empty());
}

} // namespace
} // namespace Velmora::Tests
