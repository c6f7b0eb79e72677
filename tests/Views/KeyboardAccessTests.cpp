// The scan pages driven the way a screen reader, switch access or a keyboard drives them: the
// accessibility actions of Qt's own interface (Toggle, Press, SetFocus) and key events, on
// real folders with the real scan. Every change must reach the view model exactly once, and a
// change the view model makes must not come back as a write.
#include "ScanPageTest.h"

#include "Platform/Resources.h"
#include "Services/ImageScanComponentService.h"
#include "Views/Lists/FileRowListModel.h"
#include "Views/Navigation/PageRegistry.h"
#include "Views/Pages/EmptyFolderScanPage.h"
#include "Views/Pages/ScanDuplicatesPage.h"

#include <QAccessible>
#include <QTest>
#include <QtQuickTest/quicktest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <numeric>

namespace Velmora::Tests {
namespace {

QAccessibleActionInterface* Actions(QQuickItem* item) {
    auto* accessible = item ? QAccessible::queryAccessibleInterface(item) : nullptr;
    return accessible ? accessible->actionInterface() : nullptr;
}

class KeyboardAccessTest : public ScanPageTest {
protected:
    void SetUp() override {
        ScanPageTest::SetUp();
        Views::RegisterPages();
    }
    std::unique_ptr<PageHarness> Show(const std::string& page, std::any parameter = {}) {
        auto harness = std::make_unique<PageHarness>();
        EXPECT_TRUE(harness->Navigate(page, parameter));
        harness->Window()->resize(1000, 700);
        harness->Pump();
        return harness;
    }
    // Runs the named action of the item's accessible interface, as assistive technology does.
    static void Do(PageHarness& harness, QQuickItem* item, const QString& action) {
        auto* actions = Actions(item);
        ASSERT_NE(actions, nullptr);
        ASSERT_TRUE(actions->actionNames().contains(action)) << action.toStdString();
        actions->doAction(action);
        harness.Pump();
    }
    void AddFolder(PageHarness& harness, const std::string& path) {
        pickers_->Enqueue(path);
        const auto before = FindAll(harness.Window()->contentItem(), QStringLiteral("folderNameText")).size();
        harness.Click(harness.Find(QStringLiteral("AddFolderAppBarButton")));
        ASSERT_TRUE(harness.WaitFor([&] {
            return FindAll(harness.Window()->contentItem(), QStringLiteral("folderNameText")).size() == before + 1;
        }));
    }
    // sets of two same-content files, one in each of two folders.
    void WriteSets(int sets) {
        for (int i = 0; i < sets; ++i) {
            const std::string content(9000 + static_cast<std::size_t>(i) * 7, static_cast<char>('a' + i % 26));
            tree_.Write("One/" + std::to_string(i) + ".jpg", content);
            tree_.Write("Two/" + std::to_string(i) + ".jpg", content);
        }
    }
    static QQuickItem* Root(PageHarness& harness) { return harness.Window()->contentItem(); }
    QQuickItem* Shown(PageHarness& harness, const char* name, std::size_t at = 0) {
        auto all = FindAll(harness.Window()->contentItem(), QString::fromLatin1(name));
        return at < all.size() ? all[at] : nullptr;
    }
};

std::shared_ptr<Interfaces::IScanComponentService> Images() { return std::make_shared<Services::ImageScanComponentService>(); }

TEST_F(KeyboardAccessTest, ToggleAndPressOnTheDuplicatePageReachTheViewModelOnce) {
    WriteSets(2);
    auto harness = Show("ScanDuplicatesPage", std::any(Images()));
    AddFolder(*harness, P("One"));
    AddFolder(*harness, P("Two"));
    auto* page = qobject_cast<Views::ScanDuplicatesPage*>(harness->RootFrame()->currentPage());
    ASSERT_NE(page, nullptr);
    const auto vm = page->ViewModel();

    // The chosen folder's include-subfolders switch: Toggle, Press and a set value each flip it.
    const auto two = vm->FolderList()->Items()[1];
    auto* deepScan = Shown(*harness, "deepScanSwitch", 1);
    ASSERT_NE(deepScan, nullptr);
    EXPECT_EQ(Actions(deepScan)->actionNames().value(0), QAccessibleActionInterface::toggleAction());
    Do(*harness, deepScan, QAccessibleActionInterface::toggleAction());
    EXPECT_FALSE(two->IsDeepScanEnabled);
    Do(*harness, deepScan, QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(two->IsDeepScanEnabled);
    deepScan->setProperty("checked", false);
    harness->Pump();
    EXPECT_FALSE(two->IsDeepScanEnabled);
    deepScan->setProperty("checked", true);
    harness->Pump();
    EXPECT_TRUE(two->IsDeepScanEnabled);

    harness->Click(harness->Find(QStringLiteral("ScanButton")));
    ASSERT_TRUE(harness->WaitFor([&] { return FindAll(Root(*harness), QStringLiteral("fileCheckBox")).size() == 4; }));
    const auto& rows = *vm->FileContentModels();
    auto checkedTotal = [&] {
        std::uint64_t total = 0;
        for (const auto& row : rows)
            if (row->DuplicateSetCount == 0 && row->FileChecked()) total += row->FileSize;
        return total;
    };
    auto* model = page->dataContext()->property("fileContentModels").value<Views::FileRowListModel*>();
    ASSERT_NE(model, nullptr);

    // A file row's check box: each path flips the row once and moves the total by its size.
    using Change = std::function<void(QQuickItem*)>;
    const std::vector<std::pair<const char*, Change>> paths = {
        {"Toggle", [&](QQuickItem* box) { Do(*harness, box, QAccessibleActionInterface::toggleAction()); }},
        {"Press", [&](QQuickItem* box) { Do(*harness, box, QAccessibleActionInterface::pressAction()); }},
        {"set value", [&](QQuickItem* box) { box->setProperty("checked", !box->property("checked").toBool()); harness->Pump(); }},
        {"Space", [&](QQuickItem* box) { box->forceActiveFocus(Qt::TabFocusReason); QTest::keyClick(harness->Window(), Qt::Key_Space); harness->Pump(); }},
    };
    for (const auto& [name, change] : paths) {
        SCOPED_TRACE(name);
        auto* box = Shown(*harness, "fileCheckBox", 1);
        ASSERT_NE(box, nullptr);
        const int index = box->parentItem()->parentItem()->property("index").toInt();
        const auto row = model->RowAt(index);
        ASSERT_NE(row, nullptr);
        const bool before = row->FileChecked();
        const auto total = vm->TotalDuplicatesSize();
        ASSERT_EQ(total, checkedTotal());
        change(box);
        EXPECT_EQ(row->FileChecked(), !before);
        EXPECT_EQ(box->property("checked").toBool(), !before);
        EXPECT_EQ(vm->TotalDuplicatesSize(), before ? total - row->FileSize : total + row->FileSize);
        EXPECT_EQ(vm->TotalDuplicatesSize(), checkedTotal());
    }

    // The selection menu by the Press action alone: the button opens it, an entry chooses.
    Do(*harness, harness->Find(QStringLiteral("SelectionAppBarButton")), QAccessibleActionInterface::pressAction());
    auto* menu = harness->Window()->findChild<QObject*>(QStringLiteral("SelectionMenuFlyout"));
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(harness->WaitFor([&] { return menu->property("opened").toBool(); }));
    Do(*harness, harness->Find(QStringLiteral("selectAllMenuItem")), QAccessibleActionInterface::pressAction());
    ASSERT_TRUE(harness->WaitFor([&] { return !menu->property("visible").toBool(); }));
    for (const auto& row : rows) {
        if (row->DuplicateSetCount == 0) {
            EXPECT_TRUE(row->FileChecked()) << row->Path().value_or("");
        }
    }

    // The view model's own changes show in the boxes and are not written back: the total the
    // command computed stays the total of the checked rows.
    for (const char* selection : {"selectAll", "unselectAll", "selectDupes"}) {
        SCOPED_TRACE(selection);
        QMetaObject::invokeMethod(page->dataContext(), "select", Q_ARG(QString, QString::fromLatin1(selection)));
        ASSERT_TRUE(harness->WaitFor([&] {
            for (auto* box : FindAll(Root(*harness), QStringLiteral("fileCheckBox"))) {
                const auto row = model->RowAt(box->parentItem()->parentItem()->property("index").toInt());
                if (!row || box->property("checked").toBool() != row->FileChecked()) return false;
            }
            return true;
        }));
        EXPECT_EQ(vm->TotalDuplicatesSize(), checkedTotal());
    }
    EXPECT_TRUE(unhandled_.empty());
}

TEST_F(KeyboardAccessTest, ToggleAndPressOnAnEmptyFolderRowReachTheViewModelOnce) {
    tree_.MakeDir("Projects/a");
    tree_.MakeDir("Projects/b");
    auto harness = Show("EmptyFolderScanPage");
    AddFolder(*harness, P("Projects"));
    harness->Click(harness->Find(QStringLiteral("ScanButton")));
    ASSERT_TRUE(harness->WaitFor([&] { return FindAll(Root(*harness), QStringLiteral("folderCheckBox")).size() == 2; }));
    auto* page = qobject_cast<Views::EmptyFolderScanPage*>(harness->RootFrame()->currentPage());
    ASSERT_NE(page, nullptr);
    const auto& rows = *page->ViewModel()->FolderContentModels();
    auto checkedRows = [&] {
        int n = 0;
        for (const auto& row : rows) n += row->FolderSerialCount == 0 && row->IsChecked ? 1 : 0;
        return n;
    };
    ASSERT_EQ(checkedRows(), 2);
    auto* box = Shown(*harness, "folderCheckBox", 0);
    Do(*harness, box, QAccessibleActionInterface::toggleAction());
    EXPECT_EQ(checkedRows(), 1);
    EXPECT_FALSE(box->property("checked").toBool());
    Do(*harness, box, QAccessibleActionInterface::pressAction());
    EXPECT_EQ(checkedRows(), 2);
    box->setProperty("checked", false);
    harness->Pump();
    EXPECT_EQ(checkedRows(), 1);
    // Sorting rebuilds the rows, all checked: the boxes follow and write nothing back.
    QMetaObject::invokeMethod(page->dataContext(), "sortByName");
    ASSERT_TRUE(harness->WaitFor([&] {
        auto boxes = FindAll(Root(*harness), QStringLiteral("folderCheckBox"));
        return boxes.size() == 2 && boxes[0]->property("checked").toBool() && boxes[1]->property("checked").toBool();
    }));
    EXPECT_EQ(checkedRows(), 2);
    EXPECT_TRUE(unhandled_.empty());
}

// Rows that scroll away or leave the list are parked for reuse: they must be gone for
// assistive technology and for the keyboard, and Space must act on the row that is shown.
TEST_F(KeyboardAccessTest, ParkedRowsAreHiddenAndTheFocusStaysOnAShownRow) {
    WriteSets(30);
    auto harness = Show("ScanDuplicatesPage", std::any(Images()));
    AddFolder(*harness, P("One"));
    AddFolder(*harness, P("Two"));
    harness->Click(harness->Find(QStringLiteral("ScanButton")));
    auto* list = harness->Find(QStringLiteral("duplicatesListView"));
    ASSERT_TRUE(harness->WaitFor([&] { return list->isVisible() && list->property("count").toInt() == 90; }));
    auto* page = qobject_cast<Views::ScanDuplicatesPage*>(harness->RootFrame()->currentPage());
    auto* model = page->dataContext()->property("fileContentModels").value<Views::FileRowListModel*>();

    // After the scan the focus is on the first file; Down walks the rows and the list follows.
    ASSERT_TRUE(harness->WaitFor([&] { return list->hasActiveFocus(); }));
    EXPECT_EQ(list->property("currentIndex").toInt(), 1);
    // One press at a time, with the frames between them a user's presses have.
    for (int i = 0; i < 39; ++i) {
        QTest::keyClick(harness->Window(), Qt::Key_Down);
        harness->Pump();
        QQuickTest::qWaitForPolish(harness->Window());
    }
    QQuickTest::qWaitForPolish(harness->Window());
    auto* focused = harness->Window()->activeFocusItem();
    ASSERT_NE(focused, nullptr);
    EXPECT_EQ(list->property("currentIndex").toInt(), 40);
    EXPECT_EQ(focused->property("index").toInt(), 40);
    // The view follows on its next frames.
    EXPECT_TRUE(harness->WaitFor([&] {
        const auto inList = focused->mapToItem(list, QPointF(0, 0));
        return inList.y() >= 0 && inList.y() + focused->height() <= list->height();
    })) << "the focused row is in view";

    // Every delegate the list parked is hidden: not showing for assistive technology.
    auto* content = list->property("contentItem").value<QQuickItem*>();
    int parked = 0;
    for (auto* delegate : content->childItems()) {
        const auto top = delegate->mapToItem(list, QPointF(0, 0)).y();
        const bool inView = top + delegate->height() > -400 && top < list->height() + 400;
        if (inView || delegate == focused) continue;
        ++parked;
        EXPECT_FALSE(delegate->isVisible()) << "a parked row at " << top;
        if (auto* accessible = QAccessible::queryAccessibleInterface(delegate)) {
            EXPECT_TRUE(accessible->state().invisible);
        }
    }
    EXPECT_GT(parked, 0) << "the list reuses delegates";

    // Space toggles the focused row; after that row's file leaves the list, the focus is on a
    // shown row and Space acts on what it shows.
    const auto row = model->RowAt(40);
    const bool before = row->FileChecked();
    QTest::keyClick(harness->Window(), Qt::Key_Space);
    harness->Pump();
    EXPECT_EQ(row->FileChecked(), !before);
    // The first file of its set goes: the set's other file takes its place and the focus.
    page->ViewModel()->FileContentModels()->RemoveAt(40);
    ASSERT_TRUE(harness->WaitFor([&] { return list->property("count").toInt() == 89; }));
    focused = harness->Window()->activeFocusItem();
    ASSERT_NE(focused, nullptr);
    EXPECT_TRUE(focused->isVisible());
    const int shownIndex = focused->property("index").toInt();
    const auto shown = model->RowAt(shownIndex);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(focused->property("path").toString().toStdString(), shown->Path());
    const bool shownBefore = shown->FileChecked();
    QTest::keyClick(harness->Window(), Qt::Key_Space);
    harness->Pump();
    EXPECT_EQ(shown->FileChecked(), !shownBefore);
    EXPECT_TRUE(unhandled_.empty());
}

// A chosen folder removed by key (or by the Press action) takes its remove button with it: the
// focus goes to the remove button of the row that took its place, or of the new last row, and
// to Add folder once none is left, on both scan pages.
TEST_F(KeyboardAccessTest, RemovingAChosenFolderByKeyKeepsTheFocusOnTheList) {
    QAccessible::setActive(true);
    for (const char* folder : {"One", "Two", "Three"}) tree_.MakeDir(folder);
    for (const bool duplicates : {true, false}) {
        SCOPED_TRACE(duplicates);
        auto harness = duplicates ? Show("ScanDuplicatesPage", std::any(Images())) : Show("EmptyFolderScanPage");
        for (const char* folder : {"One", "Two", "Three"}) AddFolder(*harness, P(folder));
        auto names = [&] { return Texts(Root(*harness), QStringLiteral("folderNameText")); };
        auto focusedRemoveOf = [&]() -> std::string {
            auto* focused = harness->Window()->activeFocusItem();
            if (!focused) return "(none)";
            if (focused->objectName() != QStringLiteral("removeFolderButton")) return focused->objectName().toStdString();
            return QAccessible::queryAccessibleInterface(focused)->text(QAccessible::Name).toStdString();
        };
        const auto removeText = Platform::Resources::GetString("RemoveFolderText");
        auto remove = [&](std::size_t at, bool byAction) {
            auto* button = Shown(*harness, "removeFolderButton", at);
            ASSERT_NE(button, nullptr);
            button->forceActiveFocus(Qt::TabFocusReason);
            harness->Pump();
            if (byAction) Do(*harness, button, QAccessibleActionInterface::pressAction());
            else QTest::keyClick(harness->Window(), Qt::Key_Space);
            harness->Pump();
            QQuickTest::qWaitForPolish(harness->Window());
        };
        remove(1, false); // Two: Three takes its place
        EXPECT_EQ(names(), (std::vector<std::string>{"One", "Three"}));
        EXPECT_EQ(focusedRemoveOf(), removeText + " Three");
        remove(1, true); // Three, the last row: One is the new last
        EXPECT_EQ(names(), std::vector<std::string>{"One"});
        EXPECT_EQ(focusedRemoveOf(), removeText + " One");
        remove(0, false);
        EXPECT_TRUE(names().empty());
        EXPECT_EQ(focusedRemoveOf(), "AddFolderAppBarButton");
    }
    EXPECT_TRUE(unhandled_.empty());
}

// Tab onto a list of loaded results lands on its current row, which shows the focus, as after
// a scan: the loaded rows are new, and none of them had the focus before.
TEST_F(KeyboardAccessTest, TabOntoALoadedListLandsOnARow) {
    WriteSets(2);
    auto harness = Show("ScanDuplicatesPage", std::any(Images()));
    AddFolder(*harness, P("One"));
    AddFolder(*harness, P("Two"));
    harness->Click(harness->Find(QStringLiteral("ScanButton")));
    auto* list = harness->Find(QStringLiteral("duplicatesListView"));
    ASSERT_TRUE(harness->WaitFor([&] { return list->isVisible() && list->property("count").toInt() == 6 && list->hasActiveFocus(); }));
    const auto results = (tree_.Path() / "results.JQFR").string();
    pickers_->Enqueue(results);
    harness->Click(harness->Find(QStringLiteral("SaveResultsAppBarButton")));
    ASSERT_TRUE(harness->WaitFor([&] { return std::filesystem::exists(results); }));
    pickers_->Enqueue(results);
    harness->Click(harness->Find(QStringLiteral("LoadResultsAppBarButton")));
    auto* page = qobject_cast<Views::ScanDuplicatesPage*>(harness->RootFrame()->currentPage());
    ASSERT_TRUE(harness->WaitFor([&] { return page->ViewModel()->IsLoadedList() && list->property("count").toInt() == 6; }));
    harness->Find(QStringLiteral("LoadResultsAppBarButton"))->forceActiveFocus(Qt::TabFocusReason);
    harness->Pump();
    list->forceActiveFocus(Qt::TabFocusReason); // where Tab lands
    harness->Pump();
    auto* focused = harness->Window()->activeFocusItem();
    ASSERT_NE(focused, nullptr);
    EXPECT_NE(focused, list) << "the list itself has the focus, and shows none";
    EXPECT_TRUE(list->isAncestorOf(focused));
    EXPECT_TRUE(unhandled_.empty());
}

} // namespace
} // namespace Velmora::Tests
