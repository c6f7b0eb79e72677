// Both scan pages in an offscreen window, driven by objectName the way a user drives them,
// on real folders with real pictures, the real scan and the real trash.
#include "ScanPageTest.h"

#include "Services/ImageScanComponentService.h"
#include "Shared/CoreAppSettings.h"
#include "Views/Navigation/PageRegistry.h"
#include "Views/Pages/EmptyFolderScanPage.h"
#include "Views/Pages/ScanDuplicatesPage.h"
#include "Views/Thumbnails/ThumbnailProvider.h"
#include "Views/Thumbnails/ThumbnailUrl.h"

#include <QAccessible>
#include <QMimeData>
#include <QPointer>
#include <QTest>
#include <QtQuickTest/quicktest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>

namespace Velmora::Tests {
namespace {

namespace fs = std::filesystem;
using Platform::ContentDialogResult;

fs::path TrashFiles() { return fs::path(std::getenv("XDG_DATA_HOME")) / "Trash" / "files"; }

class ScanPageWindowTest : public ScanPageTest {
protected:
    void SetUp() override {
        ScanPageTest::SetUp();
        Views::RegisterPages();
    }
    std::unique_ptr<PageHarness> Show(const std::string& page, bool dark, std::any parameter = {}) {
        auto harness = std::make_unique<PageHarness>(dark);
        harness->Engine()->addImageProvider(QLatin1String(Views::ThumbnailUrl::ProviderId), new Views::ThumbnailProvider());
        EXPECT_TRUE(harness->Navigate(page, parameter));
        harness->Window()->resize(1000, 700);
        harness->Pump();
        return harness;
    }
    void AddFolder(PageHarness& harness, const std::string& path) {
        pickers_->Enqueue(path);
        harness.Click(harness.Find(QStringLiteral("AddFolderAppBarButton")));
        Settle(harness, [&] {
            const auto names = FolderPaths(harness);
            return std::find(names.begin(), names.end(), path) != names.end();
        });
    }
    // The view model of the scan page shown, through the base both pages share; null if none.
    static Shared::VMBase* PageViewModel(PageHarness& harness) {
        auto* page = harness.RootFrame()->currentPage();
        if (auto* duplicates = qobject_cast<Views::ScanDuplicatesPage*>(page)) return duplicates->ViewModel().get();
        if (auto* empty = qobject_cast<Views::EmptyFolderScanPage*>(page)) return empty->ViewModel().get();
        return nullptr;
    }
    static std::vector<std::string> FolderPaths(PageHarness& harness) {
        std::vector<std::string> paths;
        if (auto* vm = PageViewModel(harness))
            for (const auto& f : *vm->FolderList()) paths.push_back(f->FolderPath);
        return paths;
    }
    // No popup (menu, tip) is between shown and hidden: each is opened, or closed and gone.
    static bool PopupsAtRest(PageHarness& harness) {
        for (auto* object : harness.Window()->findChildren<QObject*>())
            if (object->inherits("QQuickPopup") && object->property("visible").toBool() != object->property("opened").toBool())
                return false;
        return true;
    }
    // No shown picture is still loading.
    static bool PicturesArrived(QQuickItem* item) {
        if (!item || !item->isVisible()) return true;
        constexpr int loading = 2; // Image.Loading
        if (item->inherits("QQuickImageBase") && item->property("status").toInt() == loading) return false;
        const auto children = item->childItems();
        return std::all_of(children.begin(), children.end(), [](QQuickItem* child) { return PicturesArrived(child); });
    }
    // Waits until the page is at rest: no operation holds it (scan, sort, deletion), no popup
    // is opening or closing, the shown pictures have arrived, and the condition of the step
    // (a folder added, …) holds.
    void Settle(PageHarness& harness, const std::function<bool()>& done = {}) {
        ASSERT_TRUE(harness.WaitFor([&] {
            auto* vm = PageViewModel(harness);
            return vm && !vm->IsBusy() && !vm->IsAnalyzing() && PopupsAtRest(harness) &&
                   PicturesArrived(harness.Window()->contentItem()) && (!done || done());
        })) << "the page did not come to rest";
    }
    QQuickItem* Root(PageHarness& harness) { return harness.Window()->contentItem(); }
    bool Visible(PageHarness& harness, const char* name) {
        auto* item = harness.Find(QString::fromLatin1(name));
        return item && item->isVisible();
    }
    bool Enabled(PageHarness& harness, const char* name) {
        auto* item = harness.Find(QString::fromLatin1(name));
        return item && item->isEnabled();
    }

    // Two chosen folders: one picture in each twice over, one picture alone.
    void WriteDuplicateTree() {
        WritePicture(tree_.Path() / "Holiday" / "beach.jpg", 200);
        WritePicture(tree_.Path() / "Holiday" / "forest.jpg", 110);
        WritePicture(tree_.Path() / "Holiday" / "alone.jpg", 20);
        fs::create_directories(tree_.Path() / "Backup");
        fs::copy_file(tree_.Path() / "Holiday" / "beach.jpg", tree_.Path() / "Backup" / "beach copy.jpg");
        fs::copy_file(tree_.Path() / "Holiday" / "forest.jpg", tree_.Path() / "Backup" / "forest.jpg");
    }
};

std::shared_ptr<Interfaces::IScanComponentService> Images() { return std::make_shared<Services::ImageScanComponentService>(); }

// Every item under root with this objectName, shown or not.
int CountAll(QQuickItem* root, const QString& name) {
    if (!root) return 0;
    int n = root->objectName() == name ? 1 : 0;
    for (auto* child : root->childItems()) n += CountAll(child, name);
    return n;
}

// Thousands of result folders: the select-by-folder menu makes no entry before it opens,
// makes only the entries in view when it does, and its list is reached and used by keys.
TEST_F(ScanPageWindowTest, TheSelectByFolderMenuMakesOnlyTheEntriesInViewAndTakesKeys) {
    auto harness = Show("ScanDuplicatesPage", false, std::any(Images()));
    auto* page = qobject_cast<Views::ScanDuplicatesPage*>(harness->RootFrame()->currentPage());
    ASSERT_NE(page, nullptr);
    Models::DuplicateResultsSnapshot snapshot;
    constexpr int folders = 3000;
    for (int set = 1; set <= folders / 2; ++set) {
        Models::DuplicateResultItem header;
        header.IsDuplicateSetCompleted = true;
        header.DuplicateSetCount = set;
        snapshot.Items.push_back(header);
        for (int copy = 0; copy < 2; ++copy) {
            Models::DuplicateResultItem file;
            file.Path = "/t/d" + std::to_string(2 * set + copy) + "/f" + std::to_string(set) + ".bin";
            file.Name = "f" + std::to_string(set) + ".bin";
            file.FileSize = 10;
            snapshot.Items.push_back(file);
        }
    }
    page->ViewModel()->ApplyDuplicateResultsSnapshot(snapshot);
    harness->Pump();
    ASSERT_EQ(page->ViewModel()->MenuFlyoutItems()->size(), static_cast<std::size_t>(folders));
    auto* menu = harness->Window()->findChild<QObject*>("SelectionMenuFlyout");
    ASSERT_NE(menu, nullptr);
    auto* menuItems = qvariant_cast<QQuickItem*>(menu->property("contentItem"));
    EXPECT_EQ(CountAll(menuItems, "selectByFolderMenuItem"), 0);

    harness->Click(harness->Find("SelectionAppBarButton"));
    QQuickTest::qWaitForPolish(harness->Window());
    const auto shown = FindAll(harness->Window()->contentItem(), "selectByFolderMenuItem");
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown[0]->property("text").toString().toStdString(), "/t/d2");
    EXPECT_LT(CountAll(menuItems, "selectByFolderMenuItem"), 40);

    // Down past the three fixed choices into the list, one entry further, then Return.
    for (int i = 0; i < 5; ++i) QTest::keyClick(harness->Window(), Qt::Key_Down);
    QTest::keyClick(harness->Window(), Qt::Key_Return);
    harness->Pump();
    EXPECT_FALSE(menu->property("visible").toBool());
    std::vector<std::string> checked;
    for (const auto& row : *page->ViewModel()->FileContentModels())
        if (row->FileChecked()) checked.push_back(row->Path().value_or(""));
    EXPECT_EQ(checked, (std::vector<std::string>{"/t/d3/f1.bin"}));
    EXPECT_TRUE(unhandled_.empty());
}

TEST_F(ScanPageWindowTest, ADuplicateScanFromThePageShowsTheSetsChecksByFolderAndDeletesToTheTrash) {
    WriteDuplicateTree();
    auto harness = Show("ScanDuplicatesPage", false, std::any(Images()));
    auto* root = Root(*harness);
    EXPECT_FALSE(Enabled(*harness, "SortAppBarButton"));
    EXPECT_FALSE(Enabled(*harness, "ClearAppBarButton"));
    AddFolder(*harness, P("Holiday"));
    AddFolder(*harness, P("Backup"));
    EXPECT_EQ(Texts(root, "folderNameText"), (std::vector<std::string>{"Holiday", "Backup"}));
    EXPECT_EQ(harness->Find("foldersList")->property("count").toInt(), 2);
    // The include-subfolders switch writes its folder's flag; switched back before the scan.
    auto* page = qobject_cast<Views::ScanDuplicatesPage*>(harness->RootFrame()->currentPage());
    ASSERT_NE(page, nullptr);
    const auto backup = page->ViewModel()->FolderList()->Items()[1];
    harness->Click(FindAll(root, "deepScanSwitch").at(1));
    EXPECT_FALSE(backup->IsDeepScanEnabled);
    harness->Click(FindAll(root, "deepScanSwitch").at(1));
    EXPECT_TRUE(backup->IsDeepScanEnabled);

    harness->Click(harness->Find("ScanButton"));
    Settle(*harness);
    EXPECT_FALSE(Visible(*harness, "foldersList"));
    EXPECT_FALSE(Visible(*harness, "ScanButton"));
    EXPECT_TRUE(Visible(*harness, "duplicatesListView"));
    EXPECT_TRUE(Visible(*harness, "resultsGrid"));
    EXPECT_TRUE(Enabled(*harness, "SortAppBarButton"));
    EXPECT_TRUE(Enabled(*harness, "SelectionAppBarButton"));
    EXPECT_TRUE(Enabled(*harness, "ClearAppBarButton"));
    EXPECT_EQ(Texts(root, "setHeaderText"), (std::vector<std::string>{"Set - 1", "Set - 2"}));
    const auto names = Texts(root, "fileNameText");
    ASSERT_EQ(names.size(), 4u);
    const auto beach = fs::file_size(tree_.Path() / "Holiday" / "beach.jpg");
    const auto sizes = Texts(root, "fileSizeText");
    ASSERT_EQ(sizes.size(), 4u);
    for (const auto& size : sizes) EXPECT_NE(size.find("KB"), std::string::npos) << size;
    EXPECT_EQ(Texts(root, "duplicateCountText"), (std::vector<std::string>{"Found 2 duplicate sets"}));
    EXPECT_NE(Texts(root, "duplicatesSizeText").at(0).find("can be deleted"), std::string::npos);
    (void)beach;

    // The selection menu lists the chosen folders; the Backup entry checks the rows there only.
    harness->Click(harness->Find("SelectionAppBarButton"));
    auto entries = FindAll(root, "selectByFolderMenuItem");
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[1]->property("text").toString().toStdString(), P("Backup"));
    harness->Click(entries[1]);
    Settle(*harness);
    EXPECT_FALSE(harness->Window()->findChild<QObject*>("SelectionMenuFlyout")->property("visible").toBool()) << "the view model closed the menu";
    const auto boxes = FindAll(root, "fileCheckBox");
    const auto paths = Texts(root, "filePathText");
    ASSERT_EQ(boxes.size(), 4u);
    for (std::size_t i = 0; i < boxes.size(); ++i)
        EXPECT_EQ(boxes[i]->property("checked").toBool(), paths[i].rfind(P("Backup"), 0) == 0) << paths[i];

    // Icon-only buttons are named by their tool tips and the file they act on.
    for (const char* name : {"viewFileButton", "viewFolderButton"}) {
        const auto buttons = FindAll(root, name);
        ASSERT_EQ(buttons.size(), 4u);
        for (std::size_t i = 0; i < buttons.size(); ++i) {
            auto* accessible = QAccessible::queryAccessibleInterface(buttons[i]);
            ASSERT_NE(accessible, nullptr);
            EXPECT_EQ(accessible->text(QAccessible::Name).toStdString(),
                      buttons[i]->property("toolTipText").toString().toStdString() + " " + names[i]);
        }
    }

    // A click on a check box is a user's toggle: the row changes and so does the total.
    const auto totalBefore = Texts(root, "duplicatesSizeText").at(0);
    harness->Click(boxes[0]);
    EXPECT_TRUE(FindAll(root, "fileCheckBox")[0]->property("checked").toBool());
    EXPECT_NE(Texts(root, "duplicatesSizeText").at(0), totalBefore);
    harness->Click(FindAll(root, "fileCheckBox")[0]);
    EXPECT_EQ(Texts(root, "duplicatesSizeText").at(0), totalBefore);

    // After a user's toggle the box still follows the view model's bulk changes.
    harness->Click(FindAll(root, "fileCheckBox")[0]);
    harness->Click(harness->Find("SelectionAppBarButton"));
    harness->Click(harness->Find("unselectAllMenuItem"));
    Settle(*harness);
    for (auto* box : FindAll(root, "fileCheckBox")) EXPECT_FALSE(box->property("checked").toBool());
    harness->Click(harness->Find("SelectionAppBarButton"));
    harness->Click(FindAll(root, "selectByFolderMenuItem").at(1));
    Settle(*harness);
    EXPECT_EQ(Texts(root, "duplicatesSizeText").at(0), totalBefore);

    // Delete asks first, then moves the checked files (those in Backup) to the trash.
    dialogs_->Enqueue(ContentDialogResult::Primary);
    dialogs_->Enqueue(ContentDialogResult::Secondary);
    harness->Click(harness->Find("DeleteButton"));
    Settle(*harness);
    EXPECT_FALSE(fs::exists(tree_.Path() / "Backup" / "beach copy.jpg"));
    EXPECT_FALSE(fs::exists(tree_.Path() / "Backup" / "forest.jpg"));
    EXPECT_TRUE(fs::exists(TrashFiles() / "beach copy.jpg"));
    EXPECT_TRUE(fs::exists(TrashFiles() / "forest.jpg"));
    EXPECT_TRUE(fs::exists(tree_.Path() / "Holiday" / "beach.jpg"));
    EXPECT_TRUE(unhandled_.empty());
}

TEST_F(ScanPageWindowTest, AnEmptyFolderScanFromThePageListsChecksSortsAndDeletes) {
    tree_.MakeDir("Projects/old/empty-a");
    tree_.MakeDir("Projects/new");
    tree_.Write("Projects/readme.txt", "keep");
    tree_.MakeDir("Downloads/unused");
    auto harness = Show("EmptyFolderScanPage", false);
    auto* root = Root(*harness);
    // Before the first scan the result list has no rows and is hidden with its count and panel.
    EXPECT_EQ(harness->Find("emptyFoldersListView")->property("count").toInt(), 0);
    EXPECT_FALSE(Visible(*harness, "emptyFoldersListView"));
    EXPECT_FALSE(Visible(*harness, "emptyFolderCountText"));
    EXPECT_FALSE(Visible(*harness, "resultsGrid"));
    AddFolder(*harness, P("Projects"));
    AddFolder(*harness, P("Downloads"));
    EXPECT_EQ(Texts(root, "folderNameText"), (std::vector<std::string>{"Projects", "Downloads"}));

    harness->Click(harness->Find("ScanButton"));
    Settle(*harness);
    EXPECT_FALSE(Visible(*harness, "foldersList"));
    EXPECT_TRUE(Visible(*harness, "emptyFoldersListView"));
    EXPECT_TRUE(Visible(*harness, "emptyFolderCountText"));
    EXPECT_TRUE(Enabled(*harness, "SortAppBarButton"));
    EXPECT_TRUE(Enabled(*harness, "ClearAppBarButton"));
    const auto headers = Texts(root, "setHeaderText");
    ASSERT_EQ(headers.size(), 3u);
    EXPECT_EQ(headers[0], "Set - 1");
    auto boxes = FindAll(root, "folderCheckBox");
    ASSERT_EQ(boxes.size(), 3u);
    for (auto* box : boxes) EXPECT_TRUE(box->property("checked").toBool());

    // A click flips the row; sorting rebuilds the rows, all checked again.
    harness->Click(boxes[0]);
    EXPECT_FALSE(FindAll(root, "folderCheckBox")[0]->property("checked").toBool());
    harness->Click(harness->Find("SortAppBarButton"));
    harness->Click(harness->Find("sortByName"));
    Settle(*harness);
    EXPECT_EQ(Texts(root, "folderNameText"), (std::vector<std::string>{"empty-a", "new", "unused"}));
    for (auto* box : FindAll(root, "folderCheckBox")) EXPECT_TRUE(box->property("checked").toBool());

    // Uncheck one, delete: the others go to the trash, the unchecked one stays.
    harness->Click(FindAll(root, "folderCheckBox")[1]);
    harness->Click(harness->Find("DeleteButton"));
    Settle(*harness);
    EXPECT_TRUE(fs::exists(tree_.Path() / "Projects/new"));
    EXPECT_FALSE(fs::exists(tree_.Path() / "Projects/old/empty-a"));
    EXPECT_FALSE(fs::exists(tree_.Path() / "Downloads/unused"));
    EXPECT_TRUE(fs::exists(TrashFiles() / "unused"));
    EXPECT_TRUE(Visible(*harness, "scanProgressBar"));
    EXPECT_DOUBLE_EQ(harness->Find("scanProgressBar")->property("value").toDouble(), 100.0);
    EXPECT_TRUE(unhandled_.empty());
}

TEST_F(ScanPageWindowTest, ScrollingThroughManySetsNeverChangesTheTotal) {
    // Forty sets of two: far more rows than the window shows, so delegates are reused.
    for (int i = 0; i < 40; ++i) {
        const std::string content(9000 + static_cast<std::size_t>(i) * 7, static_cast<char>('a' + i % 26));
        tree_.Write("Many/one/" + std::to_string(i) + ".jpg", content);
        tree_.Write("Many/two/" + std::to_string(i) + ".jpg", content);
    }
    auto harness = Show("ScanDuplicatesPage", false, std::any(Images()));
    AddFolder(*harness, P("Many"));
    harness->Click(harness->Find("ScanButton"));
    Settle(*harness);
    auto* page = qobject_cast<Views::ScanDuplicatesPage*>(harness->RootFrame()->currentPage());
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->ViewModel()->FileContentModels()->size(), 120u);
    const auto total = page->ViewModel()->TotalDuplicatesSize();
    ASSERT_GT(total, 0u);
    auto states = [&] {
        std::vector<bool> checked;
        for (const auto& row : *page->ViewModel()->FileContentModels()) checked.push_back(row->FileChecked());
        return checked;
    };
    const auto before = states();
    auto* list = harness->Find("duplicatesListView");
    const auto end = list->property("contentHeight").toDouble();
    for (double y : {end / 3, end, end / 2, 0.0, end}) {
        list->setProperty("contentY", y);
        Settle(*harness);
        EXPECT_EQ(page->ViewModel()->TotalDuplicatesSize(), total) << "at " << y;
    }
    EXPECT_EQ(states(), before);
    // Every shown box shows its own row's state.
    auto* model = page->dataContext()->property("fileContentModels").value<Views::FileRowListModel*>();
    const auto boxes = FindAll(Root(*harness), "fileCheckBox");
    ASSERT_FALSE(boxes.empty());
    for (auto* box : boxes) {
        const auto indexValue = box->parentItem()->parentItem()->property("index");
        ASSERT_TRUE(indexValue.isValid());
        const auto index = indexValue.toInt();
        EXPECT_EQ(box->property("checked").toBool(), model->RowAt(index)->FileChecked()) << index;
    }
}

// A Sort empties the list and fills it again in the new order: the rows shown keep their
// delegates (parked and reused, none made anew), each now showing the row at its place, its
// check box that row's own state, and a box the user flipped before shows nothing stale.
TEST_F(ScanPageWindowTest, ASortKeepsTheShownRowsDelegatesAndTheyShowTheSortedRows) {
    // Thirty sets of two whose names run against their scan order, so a sort by name moves them.
    for (int i = 0; i < 30; ++i) {
        const std::string content(9000 + static_cast<std::size_t>(i) * 7, static_cast<char>('a' + i % 26));
        const std::string name = std::string(1, static_cast<char>('z' - i % 26)) + std::to_string(i) + ".jpg";
        tree_.Write("Many/one/" + name, content);
        tree_.Write("Many/two/" + name, content);
    }
    auto harness = Show("ScanDuplicatesPage", false, std::any(Images()));
    AddFolder(*harness, P("Many"));
    harness->Click(harness->Find("ScanButton"));
    Settle(*harness);
    auto* page = qobject_cast<Views::ScanDuplicatesPage*>(harness->RootFrame()->currentPage());
    ASSERT_NE(page, nullptr);
    auto* model = page->dataContext()->property("fileContentModels").value<Views::FileRowListModel*>();
    auto* root = Root(*harness);
    auto paths = [&] {
        std::vector<std::string> all;
        for (int i = 0; i < model->rowCount(); ++i)
            if (auto row = model->RowAt(i); row && row->DuplicateSetCount == 0) all.push_back(row->Path().value_or(""));
        return all;
    };
    const auto before = paths();
    ASSERT_EQ(before.size(), 60u);
    // The user flips the first shown box: its delegate then holds a state of its own making.
    auto boxes = FindAll(root, "fileCheckBox");
    ASSERT_GE(boxes.size(), 3u);
    harness->Click(boxes[0]);
    Settle(*harness);
    std::vector<QPointer<QQuickItem>> shownBefore(boxes.begin(), boxes.end());

    harness->Click(harness->Find("SortAppBarButton"));
    harness->Click(harness->Find("sortByNameDesc"));
    Settle(*harness);
    const auto after = paths();
    ASSERT_EQ(after.size(), before.size());
    EXPECT_NE(after, before) << "the sort put the sets in another order";
    auto sorted = after;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, [&] { auto b = before; std::sort(b.begin(), b.end()); return b; }()) << "the same files";

    const auto shown = FindAll(root, "fileCheckBox");
    ASSERT_GE(shown.size(), 3u);
    for (auto* box : shown) {
        EXPECT_TRUE(std::any_of(shownBefore.begin(), shownBefore.end(), [&](const QPointer<QQuickItem>& old) { return old == box; }))
            << "a shown row's delegate was made anew";
        auto* row = box->parentItem()->parentItem();
        const auto index = row->property("index").toInt();
        const auto file = model->RowAt(index);
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(box->property("checked").toBool(), file->FileChecked()) << index;
        EXPECT_EQ(row->property("path").toString().toStdString(), file->Path().value_or("")) << index;
    }
    for (const auto& old : shownBefore) EXPECT_FALSE(old.isNull()) << "a delegate was destroyed by the sort";
    // The shown names are the model's rows in order, the sorted order.
    std::vector<std::string> expectedNames;
    for (auto* box : shown) expectedNames.push_back(model->RowAt(box->parentItem()->parentItem()->property("index").toInt())->Name().value_or(""));
    EXPECT_EQ(Texts(root, "fileNameText"), expectedNames);
    EXPECT_TRUE(unhandled_.empty());
}

// Each row's buttons reach its own list: the chosen folders', the duplicate rows' and the
// empty-folder rows' open and remove buttons act on the row they are in.
TEST_F(ScanPageWindowTest, EachRowButtonActsOnItsOwnRow) {
    WriteDuplicateTree();
    tree_.MakeDir("Extra");
    tree_.MakeDir("Backup/old drafts");
    auto last = [&] {
        EXPECT_FALSE(launcher_->Requests.empty());
        const auto request = launcher_->Requests.empty() ? ScriptedLauncher::Request{} : launcher_->Requests.back();
        return request.Kind + " " + request.Target;
    };
    {
        auto harness = Show("ScanDuplicatesPage", false, std::any(Images()));
        auto* root = Root(*harness);
        for (const char* folder : {"Holiday", "Backup", "Extra"}) AddFolder(*harness, P(folder));
        harness->Click(FindAll(root, "viewChosenFolderButton").at(1));
        Settle(*harness);
        EXPECT_EQ(last(), "folder " + P("Backup"));
        harness->Click(FindAll(root, "removeFolderButton").at(2));
        Settle(*harness);
        EXPECT_EQ(Texts(root, "folderNameText"), (std::vector<std::string>{"Holiday", "Backup"}));

        harness->Click(harness->Find("ScanButton"));
        Settle(*harness);
        const auto paths = Texts(root, "filePathText");
        ASSERT_EQ(paths.size(), 4u);
        harness->Click(FindAll(root, "viewFileButton").at(1));
        Settle(*harness);
        EXPECT_EQ(last(), "file " + paths[1]);
        harness->Click(FindAll(root, "viewFolderButton").at(2));
        Settle(*harness);
        EXPECT_EQ(last(), "folder " + fs::path(paths[2]).parent_path().string());
    }
    {
        auto harness = Show("EmptyFolderScanPage", false);
        auto* root = Root(*harness);
        AddFolder(*harness, P("Backup"));
        harness->Click(harness->Find("ScanButton"));
        Settle(*harness);
        harness->Click(FindAll(root, "viewEmptyFolderButton").at(0));
        Settle(*harness);
        EXPECT_EQ(last(), "folder " + P("Backup/old drafts"));
    }
    EXPECT_TRUE(unhandled_.empty());
}

// Sends a whole drag of file:// addresses to the window, as a file manager would.
void DragInto(PageHarness& harness, QQuickItem* target, const std::vector<std::string>& paths) {
    QList<QUrl> urls;
    for (const auto& p : paths) urls.push_back(QUrl::fromLocalFile(QString::fromStdString(p)));
    QMimeData data;
    data.setUrls(urls);
    ASSERT_TRUE(data.hasFormat(QStringLiteral("text/uri-list")));
    const auto at = target->mapToScene({target->width() / 2, target->height() / 2}).toPoint();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(harness.Window(), &enter);
    QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(harness.Window(), &move);
    harness.Pump();
    EXPECT_TRUE(harness.Find("dropOverlay")->isVisible()) << "the drop caption shows while a drag is over the page";
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(harness.Window(), &drop);
    harness.Pump();
}

TEST_F(ScanPageWindowTest, ADraggedFolderIsAddedOnBothPages) {
    tree_.MakeDir("Music");
    tree_.MakeDir("zebra");
    tree_.Write("notes.txt", "n");
    for (const char* page : {"ScanDuplicatesPage", "EmptyFolderScanPage"}) {
        SCOPED_TRACE(page);
        auto harness = Show(page, false, std::string(page) == "ScanDuplicatesPage" ? std::any(Images()) : std::any());
        // Added in name order: once zebra is in, the file before it has been passed over.
        DragInto(*harness, harness->Find("foldersList"), {P("notes.txt"), P("zebra"), P("Music")});
        Settle(*harness, [&] { return FolderPaths(*harness).size() >= 2; });
        EXPECT_EQ(Texts(Root(*harness), "folderNameText"), (std::vector<std::string>{"Music", "zebra"}));
        EXPECT_FALSE(harness->Find("dropOverlay")->isVisible());
    }
}

// Both pages with chosen folders and with results, light and dark, kept for a look by eye.
TEST_F(ScanPageWindowTest, ScreenshotsOfBothPagesInLightAndDark) {
    WriteDuplicateTree();
    tree_.MakeDir("Holiday/empty/nothing here");
    tree_.MakeDir("Backup/old drafts");
    for (bool dark : {false, true}) {
        SCOPED_TRACE(dark);
        {
            auto harness = Show("ScanDuplicatesPage", dark, std::any(Images()));
            AddFolder(*harness, P("Holiday"));
            AddFolder(*harness, P("Backup"));
            harness->Grab(QStringLiteral("ScanDuplicatesPage-folders"));
            harness->Click(harness->Find("ScanButton"));
            Settle(*harness);
            EXPECT_TRUE(Visible(*harness, "duplicatesListView"));
            harness->Grab(QStringLiteral("ScanDuplicatesPage-results"));
            harness->Click(harness->Find("SelectionAppBarButton"));
            harness->Grab(QStringLiteral("ScanDuplicatesPage-selection-menu"));
        }
        {
            auto harness = Show("EmptyFolderScanPage", dark);
            AddFolder(*harness, P("Holiday"));
            AddFolder(*harness, P("Backup"));
            harness->Grab(QStringLiteral("EmptyFolderScanPage-folders"));
            harness->Click(harness->Find("ScanButton"));
            Settle(*harness);
            EXPECT_TRUE(Visible(*harness, "emptyFoldersListView"));
            harness->Grab(QStringLiteral("EmptyFolderScanPage-results"));
        }
    }
}

TEST_F(ScanPageWindowTest, TheAddFolderTipOpensOnRequestAndClosingItEndsTheGuide) {
    Shared::CoreAppSettings::SetIsGuideShown(false);
    auto harness = Show("ScanDuplicatesPage", false, std::any(Images()));
    Platform::WeakReferenceMessenger::Default().Send(
        Shared::AppMessenger(Shared::AppMessenger::MessageType::AddFolderTeachingTip, true));
    harness->Pump();
    auto* tip = harness->Find("teachingTipCloseButton");
    ASSERT_NE(tip, nullptr);
    EXPECT_TRUE(tip->isVisible());
    harness->Grab(QStringLiteral("ScanDuplicatesPage-tip"));
    harness->Click(tip);
    Settle(*harness);
    EXPECT_TRUE(Shared::CoreAppSettings::IsGuideShown());
}

} // namespace
} // namespace Velmora::Tests
