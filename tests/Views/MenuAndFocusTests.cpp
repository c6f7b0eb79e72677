// What a user meets in a small real window beyond the layout: the pages' menus show every
// entry's whole text, readable, and a control that opened a dialog or a picker still shows the
// keyboard focus when the window gives it back (the focus then comes without a Tab, which the
// style's own focus look needs).
#include "ScanPageTest.h"

#include "Shared/CoreAppSettings.h"
#include "Views/Navigation/PageRegistry.h"
#include "Views/Pages/MainPage.h"

#include <QAccessible>
#include <QColor>
#include <QTest>
#include <QtQuickTest/quicktest.h>

#include <cmath>
#include <functional>

namespace Velmora::Tests {
namespace {

using Views::MainPage;

// WCAG relative luminance: each sRGB channel is made linear, then weighted by how strongly the eye
// responds to it. Black gives 0 and white 1. Alpha is ignored, so translucent colours have to go
// through Over first.
double Luminance(const QColor& c) {
    auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

// A colour drawn at its own alpha times opacity over an opaque one.
QColor Over(const QColor& top, double opacity, const QColor& below) {
    // Item opacity and colour alpha multiply: alpha 0.5 in an item at opacity 0.5 gives a = 0.25,
    // so three quarters of the lower colour shows through.
    const double a = top.alphaF() * opacity;
    QColor mixed;
    // Without a fourth argument setRgbF makes the result opaque, so it can serve as the lower
    // colour of another call.
    mixed.setRgbF(top.redF() * a + below.redF() * (1 - a), top.greenF() * a + below.greenF() * (1 - a),
                  top.blueF() * a + below.blueF() * (1 - a));
    return mixed;
}

// WCAG contrast ratio, from 1 for equal colours to 21 for black and white (1.05 / 0.05). The
// lighter one goes on top whichever argument it is, and adding 0.05 keeps the divisor above zero.
double Contrast(const QColor& x, const QColor& y) {
    const double a = Luminance(x) + 0.05, b = Luminance(y) + 0.05;
    return std::max(a, b) / std::min(a, b);
}

// Whether a focus frame inside the item is shown.
bool ShowsFocusFrame(QQuickItem* item) {
    // Looks at direct children only. The class name is matched by its start because the QML engine
    // adds a generated suffix to the names of types written in QML.
    for (auto* child : item->childItems())
        if (QString::fromLatin1(child->metaObject()->className()).startsWith(QLatin1String("FocusFrame")) &&
            child->isVisible())
            return true;
    return false;
}

// The bool parameter goes to PageHarness as its dark flag, so each test here runs once in either
// theme.
class MenuAndFocusTest : public ScanPageTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        ScanPageTest::SetUp();
        Views::RegisterPages();
        Shared::CoreAppSettings::SetIsGuideShown(true);
    }
    // Resizes before navigating, so the page is laid out at 800 by 600 and not at the harness's
    // own 1000 by 700. The result is null when the current page is no MainPage; callers assert on
    // that before they go on.
    MainPage* Open(PageHarness& harness) {
        harness.Window()->resize(800, 600);
        EXPECT_TRUE(harness.Navigate("MainPage"));
        harness.Pump();
        return qobject_cast<MainPage*>(harness.RootFrame()->currentPage());
    }
    // Adds a folder and scans it through the page's own buttons. The until argument is the
    // objectName of the list that the results fill, which differs between the two scan pages.
    void AddAndScan(PageHarness& harness, const std::string& folder, const char* until) {
        // The answer is queued before the click, since the click is what opens the picker.
        pickers_->Enqueue(folder);
        harness.Click(harness.Find(QStringLiteral("AddFolderAppBarButton")));
        harness.Click(harness.Find(QStringLiteral("ScanButton")));
        // Rows in the list are not enough to go on: the sort button must be enabled as well,
        // because the tests open its menu next.
        ASSERT_TRUE(harness.WaitFor([&] {
            auto* list = harness.Find(QString::fromLatin1(until));
            return list && list->isVisible() && list->property("count").toInt() > 0 &&
                   harness.Find(QStringLiteral("SortAppBarButton"))->isEnabled();
        }));
    }
    // Opens the menu and checks each shown entry: its text whole, and readable on its band.
    void ExpectEntriesWholeAndReadable(PageHarness& harness, const char* buttonName, const char* menuName) {
        SCOPED_TRACE(menuName);
        auto* button = harness.Find(QString::fromLatin1(buttonName));
        ASSERT_NE(button, nullptr);
        // A Menu is a popup object and not an item, so harness.Find, which returns items, cannot
        // deliver it. It is looked up as a QObject child of its button.
        auto* menu = button->findChild<QObject*>(QString::fromLatin1(menuName));
        ASSERT_NE(menu, nullptr);
        QMetaObject::invokeMethod(menu, "open");
        auto* popupItem = menu->property("contentItem").value<QQuickItem*>();
        // The opened property turns true once the opening transition has ended, later than visible
        // does, so sizes and opacities are no longer moving when they are read.
        ASSERT_TRUE(harness.WaitFor([&] { return menu->property("opened").toBool(); }));
        // Qt Quick settles positions and sizes while polishing; widths read before that may be out
        // of date.
        QQuickTest::qWaitForPolish(harness.Window());
        auto* menuBackground = menu->property("background").value<QQuickItem*>();
        ASSERT_NE(menuBackground, nullptr);
        const auto menuColour = menuBackground->property("color").value<QColor>();
        // Over takes its lower colour as opaque. With a translucent menu the contrast would also
        // depend on the page behind it.
        ASSERT_EQ(menuColour.alpha(), 255);
        int entries = 0;
        // Walks the visual tree depth first; it is a std::function so that it can call itself. A
        // hidden item ends its branch, so entries that the menu does not show are neither counted
        // nor checked.
        std::function<void(QQuickItem*)> visit = [&](QQuickItem* item) {
            if (!item->isVisible()) return;
            // Matches by C++ base class, so entries of QML types built on MenuItem count too,
            // while separators are passed over.
            if (item->inherits("QQuickMenuItem")) {
                ++entries;
                const auto text = item->property("text").toString().toStdString();
                auto* content = item->property("contentItem").value<QQuickItem*>();
                ASSERT_NE(content, nullptr) << text;
                // implicitWidth is the room the text wants and width the room it has. Half a pixel
                // is allowed for rounding: 180.4 wanted in 180 passes, 181 fails.
                EXPECT_LE(content->implicitWidth(), content->width() + 0.5) << "cut: " << text;
                // The entry's own coordinates start at its top left corner, so the rectangle is
                // mapped to the scene before its right edge is compared with the window's width.
                const auto r = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
                EXPECT_LE(r.right(), harness.Window()->width() + 0.5) << "off the window: " << text;
                // The text over the entry's band over the menu's own background.
                auto* band = item->property("background").value<QQuickItem*>();
                const auto colour = content->property("color").value<QColor>();
                ASSERT_TRUE(band && colour.isValid()) << text;
                // Blended in the order of drawing: first the band over the menu, then the text
                // over that result. A fully transparent band leaves the menu's colour as it is.
                const auto under = Over(band->property("color").value<QColor>(), band->opacity(), menuColour);
                // 4.5 is the WCAG AA minimum for normal text. On white, the grey #767676 just
                // passes with about 4.54, and #777777 fails with about 4.48.
                EXPECT_GE(Contrast(Over(colour, content->opacity(), under), under), 4.5) << "hard to read: " << text;
            }
            for (auto* child : item->childItems()) visit(child);
        };
        visit(popupItem);
        // Without this the check would pass on a menu in which the walk found no entry at all.
        EXPECT_GT(entries, 0);
        QMetaObject::invokeMethod(menu, "close");
        harness.Pump();
    }
};

TEST_P(MenuAndFocusTest, TheMenusOfBothScanPagesShowEveryEntryWholeAndReadable) {
    // The pictures differ in nothing but their folder, which gives the first scan its duplicates;
    // the empty folder below is for the second scan.
    WritePicture(tree_.Path() / "One" / "a.jpg", 40);
    WritePicture(tree_.Path() / "Two" / "a.jpg", 40);
    tree_.MakeDir("Empty/nothing");
    PageHarness harness(GetParam());
    auto* main = Open(harness);
    ASSERT_NE(main, nullptr);
    AddAndScan(harness, tree_.Path().string(), "duplicatesListView");
    ExpectEntriesWholeAndReadable(harness, "SortAppBarButton", "SortMenuFlyout");
    ExpectEntriesWholeAndReadable(harness, "SelectionAppBarButton", "SelectionMenuFlyout");
    ExpectEntriesWholeAndReadable(harness, "MoreCommandsButton", "MoreCommandsMenu");

    // Queued ahead of selectItem, so that a dialog raised by the change of page finds its answer
    // waiting.
    dialogs_->Enqueue(Platform::ContentDialogResult::Primary);
    // Entry 8 leads to the page whose results go to emptyFoldersListView, which the next scan
    // waits for.
    main->selectItem(8);
    harness.Pump();
    AddAndScan(harness, P("Empty"), "emptyFoldersListView");
    ExpectEntriesWholeAndReadable(harness, "SortAppBarButton", "SortMenuFlyout");
    EXPECT_TRUE(unhandled_.empty());
}

// Assistive technology chooses a menu entry with its Press action, as a click would: the
// overflow menu's save and load entries, and the folder entries of the selection menu.
TEST_P(MenuAndFocusTest, ThePressActionChoosesTheEntriesOfTheMenus) {
    // Switched on before the page is built: Qt Quick Controls fill in their accessible names only
    // while accessibility is active, and in a test no assistive tool turns it on.
    QAccessible::setActive(true);
    WritePicture(tree_.Path() / "One" / "a.jpg", 40);
    WritePicture(tree_.Path() / "Two" / "a.jpg", 40);
    PageHarness harness(GetParam());
    ASSERT_NE(Open(harness), nullptr);
    AddAndScan(harness, tree_.Path().string(), "duplicatesListView");
    // Takes the path of a screen reader: get the item's accessible interface, see that it has a
    // name and offers Press, then run that action. No mouse event is involved, and the pump lets
    // the effects arrive before the next step.
    auto press = [&](QQuickItem* item) {
        ASSERT_NE(item, nullptr);
        auto* accessible = QAccessible::queryAccessibleInterface(item);
        ASSERT_NE(accessible, nullptr) << item->objectName().toStdString();
        EXPECT_FALSE(accessible->text(QAccessible::Name).isEmpty());
        ASSERT_NE(accessible->actionInterface(), nullptr);
        ASSERT_TRUE(accessible->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
        accessible->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        harness.Pump();
    };
    auto* more = harness.Find(QStringLiteral("MoreCommandsButton"));
    ASSERT_TRUE(more && more->isVisible());
    auto* moreMenu = more->findChild<QObject*>(QStringLiteral("MoreCommandsMenu"));
    for (const char* entry : {"SaveResultsMenuItem", "LoadResultsMenuItem"}) {
        SCOPED_TRACE(entry);
        // Save and open pickers are counted together so that one loop serves both entries. A press
        // must add exactly one: from 0 to 1 for the save, then to 2 for the load.
        const auto asked = pickers_->SavePickers.size() + pickers_->OpenPickers.size();
        press(more);
        ASSERT_TRUE(harness.WaitFor([&] { return moreMenu->property("opened").toBool(); }));
        press(harness.Find(QString::fromLatin1(entry)));
        EXPECT_TRUE(harness.WaitFor([&] { return pickers_->SavePickers.size() + pickers_->OpenPickers.size() == asked + 1; }));
        // visible stays true until the closing transition is over. The next round presses the
        // button again and must not meet a menu that is still closing.
        ASSERT_TRUE(harness.WaitFor([&] { return !moreMenu->property("visible").toBool(); }));
    }

    auto* selection = harness.Find(QStringLiteral("SelectionAppBarButton"));
    auto* selectionMenu = selection->findChild<QObject*>(QStringLiteral("SelectionMenuFlyout"));
    press(selection);
    ASSERT_TRUE(harness.WaitFor([&] { return selectionMenu->property("opened").toBool(); }));
    // The folder entries share one objectName, so the wanted one is told apart by its text, the
    // full path of Two. The search is repeated because the entries may not be there at once.
    QQuickItem* two = nullptr;
    ASSERT_TRUE(harness.WaitFor([&] {
        for (auto* entry : FindAll(harness.Window()->contentItem(), QStringLiteral("selectByFolderMenuItem")))
            if (entry->property("text").toString() == QString::fromStdString(P("Two"))) two = entry;
        return two != nullptr;
    }));
    press(two);
    ASSERT_TRUE(harness.WaitFor([&] { return !selectionMenu->property("visible").toBool(); }));
    const auto paths = Texts(harness.Window()->contentItem(), QStringLiteral("filePathText"));
    const auto boxes = FindAll(harness.Window()->contentItem(), QStringLiteral("fileCheckBox"));
    ASSERT_EQ(paths.size(), 2u);
    ASSERT_EQ(boxes.size(), 2u);
    // Rows are compared by index, path i with box i. The box of the file under Two must be ticked
    // and the one under One must not, so a menu entry that ticks everything fails too.
    for (std::size_t i = 0; i < paths.size(); ++i)
        EXPECT_EQ(boxes[i]->property("checked").toBool(), paths[i].find("/Two/") != std::string::npos) << paths[i];
    EXPECT_TRUE(unhandled_.empty());
}

// Each control here opens a dialog, a picker or another program; when the window has the focus
// back it is on that control again, and the frame shows it.
TEST_P(MenuAndFocusTest, AControlThatOpenedADialogShowsTheFocusItGetsBack) {
    WritePicture(tree_.Path() / "One" / "a.jpg", 40);
    WritePicture(tree_.Path() / "Two" / "a.jpg", 40);
    PageHarness harness(GetParam());
    auto* main = Open(harness);
    ASSERT_NE(main, nullptr);
    // Where a name matches several controls, such as a button repeated in each row, the first one
    // stands for them all. It must be visible and enabled, or it could not take the focus.
    auto expectFrames = [&](std::initializer_list<const char*> names) {
        for (const char* name : names) {
            SCOPED_TRACE(name);
            const auto found = FindAll(harness.Window()->contentItem(), QString::fromLatin1(name));
            ASSERT_FALSE(found.empty());
            auto* control = found.front();
            ASSERT_TRUE(control->isVisible() && control->isEnabled());
            // This is the reason Qt gives when a window becomes active again. A Tab reason would
            // light the style's own focus look and prove nothing about the frame.
            control->forceActiveFocus(Qt::ActiveWindowFocusReason);
            harness.Pump();
            ASSERT_TRUE(control->hasActiveFocus());
            EXPECT_TRUE(ShowsFocusFrame(control));
        }
    };
    pickers_->Enqueue(P("One"));
    harness.Click(harness.Find(QStringLiteral("AddFolderAppBarButton")));
    // The buttons that belong to a chosen folder appear after the picker has answered, so the
    // first check waits for one of them.
    ASSERT_TRUE(harness.WaitFor([&] { return !FindAll(harness.Window()->contentItem(), QStringLiteral("viewChosenFolderButton")).empty(); }));
    expectFrames({"AddFolderAppBarButton", "ScanButton", "viewChosenFolderButton", "removeFolderButton"});
    pickers_->Enqueue(P("Two"));
    harness.Click(harness.Find(QStringLiteral("AddFolderAppBarButton")));
    harness.Click(harness.Find(QStringLiteral("ScanButton")));
    // Find returns null until the button exists, hence the test before isEnabled. Once it is
    // enabled there are results for the row buttons to belong to.
    ASSERT_TRUE(harness.WaitFor([&] { return harness.Find(QStringLiteral("DeleteButton")) &&
                                             harness.Find(QStringLiteral("DeleteButton"))->isEnabled(); }));
    expectFrames({"DeleteButton", "BackupButton", "ClearAppBarButton", "MoreCommandsButton", "viewFileButton",
                  "viewFolderButton"});

    dialogs_->Enqueue(Platform::ContentDialogResult::Primary);
    main->selectItem(MainPage::SettingsIndex);
    harness.Pump();
    // expectFrames demands visible controls, so both expanders are toggled first and the wait lets
    // their content come up.
    for (const char* header : {"ExcludeFoldersExpanderHeader", "CustomExtensionsExpanderHeader"})
        QMetaObject::invokeMethod(harness.Find(QString::fromLatin1(header)), "toggle");
    ASSERT_TRUE(harness.WaitFor([&] { return harness.Find(QStringLiteral("AddCustomExtensionButton"))->isVisible(); }));
    expectFrames({"ScanTypeAlgoOptions", "themes_comboBox", "AddExcludedFolderButton", "AddCustomExtensionButton",
                  "BackupButton", "RestoreButton", "GenerateLogButton"});

    main->selectItem(10);
    harness.Pump();
    expectFrames({"Check_Updates_Button"});
    EXPECT_TRUE(unhandled_.empty());
}

// The suffix replaces the index in the test names, so a failure reads as Light or Dark instead of
// 0 or 1.
INSTANTIATE_TEST_SUITE_P(Themes, MenuAndFocusTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Dark" : "Light"; });

} // namespace
} // namespace Velmora::Tests
