/*
 * Puts real QML controls into a test window and checks what a user would see: the duplicate result
 * list with 20000 rows in the light and the dark theme, the tip and the collapsible section. The
 * dropped-folder filter is checked on plain URLs without a window. The QML tests share one path:
 * create the component, hang its root item under the window's content item, act, then pump the
 * harness until the scene has caught up. Where a transition or an image load takes time, they poll
 * a property with qWaitFor, and the limit only matters when the test fails.
 */
#include "PageHarness.h"
#include "fixtures/ResultRows.h"
#include "Support/TestSupport.h"
#include "Platform/Storage/FutureAccessList.h"
#include "Platform/Storage/StorageFolder.h"
#include "Shared/ScanDuplicatesPageVMBase.h"
#include "Views/Controls/FolderDrop.h"
#include "Views/Lists/FileRowListModel.h"
#include "Views/Thumbnails/ThumbnailProvider.h"
#include "Views/Thumbnails/ThumbnailUrl.h"

#include <QImage>
#include <QQmlComponent>
#include <QTest>

#include <gtest/gtest.h>

namespace Velmora::Tests {
namespace {

// The thumbnail pictures among the items under root.
std::vector<QQuickItem*> Thumbnails(QQuickItem* root) {
    // Walks the item tree depth first, so a parent's match comes before those below it. An item
    // counts when its source uses the image scheme and it has a status property; one without a
    // source yields an empty URL and is passed over.
    std::vector<QQuickItem*> found;
    for (auto* child : root->childItems()) {
        if (child->property("source").toUrl().scheme() == QLatin1String("image") && child->property("status").isValid())
            found.push_back(child);
        const auto below = Thumbnails(child);
        found.insert(found.end(), below.begin(), below.end());
    }
    return found;
}


TEST(ListViewTest, TwentyThousandRowsShowWithThumbnailsAndTheCheckBoxFollowsItsRow) {
    TestDispatcher();
    PageHarness::Application();
    TempDir pictures;
    std::vector<std::string> paths;
    for (int i = 0; i < 6; ++i) {
        QImage image(240, 160, QImage::Format_RGB32);
        // The hues run from 0 to 300 in steps of 60, so the six pictures can be told apart in the
        // grabbed window.
        image.fill(QColor::fromHsv(i * 60, 160, 200));
        const auto path = (pictures.Path() / ("photo-" + std::to_string(i) + ".jpg")).string();
        ASSERT_TRUE(image.save(QString::fromStdString(path)));
        paths.push_back(path);
    }
    const auto token = Platform::Storage::FutureAccessList::Add(
        Await(Platform::Storage::StorageFolder::GetFolderFromPathAsync(pictures.Str())));
    auto rows = Fixtures::ResultRows(20000, token, paths);
    // Both themes show this same list; only the model and the view are made anew for each.
    auto list = std::make_shared<Shared::FileRowList>(rows);

    for (bool dark : {false, true}) {
        PageHarness harness(dark);
        // Each harness has its own engine, so the provider is added every time, and before the
        // list is created, since its images ask for it. The engine takes ownership of the
        // provider.
        harness.Engine()->addImageProvider(QLatin1String(Views::ThumbnailUrl::ProviderId), new Views::ThumbnailProvider());
        // Declared before the view, so the view is destroyed first and never outlives the model it
        // shows.
        Views::FileRowListModel model;
        model.SetCollection(list);
        QQmlComponent component(harness.Engine(), QUrl(QStringLiteral("qrc:/Velmora/Views/DuplicateResultList.qml")));
        std::unique_ptr<QObject> created(component.createWithInitialProperties({{"rows", QVariant::fromValue(&model)}}));
        ASSERT_NE(created, nullptr) << component.errorString().toStdString();
        auto* view = qobject_cast<QQuickItem*>(created.get());
        // Sets only the visual parent; the object still belongs to the unique_ptr.
        view->setParentItem(harness.Window()->contentItem());
        view->setSize(harness.Window()->size());
        harness.Pump();
        EXPECT_EQ(view->property("count").toInt(), 20000);
        // The visible thumbnails have arrived before the picture is taken.
        const auto thumbnailsArrived = [&] {
            // Any image still loading makes the answer no. At least one must be ready as well,
            // otherwise a view that has not yet made its thumbnails would pass with nothing to
            // wait for.
            harness.Pump();
            int shown = 0;
            for (const auto* image : Thumbnails(view)) {
                const int status = image->property("status").toInt();
                if (status == 2) return false; // Image.Loading
                shown += status == 1;          // Image.Ready
            }
            return shown > 0;
        };
        // Here 20000 is the limit in milliseconds, not the number of rows.
        EXPECT_TRUE(QTest::qWaitFor(thumbnailsArrived, 20000));
        harness.Grab(QStringLiteral("DuplicateResultList-20000"));

        if (dark) continue;
        // A click goes through the page, which keeps the size total (the scan page's window
        // tests); here the view model's change reaches the box.
        auto* box = harness.Find(QStringLiteral("fileCheckBox"));
        ASSERT_NE(box, nullptr);
        // The model holds row changes back until the dispatcher's next turn, so the box is read
        // only after a pump.
        rows[1]->SetFileChecked(true);
        harness.Pump();
        EXPECT_TRUE(box->property("checked").toBool());
        // Put back to unchecked, so the dark pass, which comes second, starts from the same rows.
        rows[1]->SetFileChecked(false);
        harness.Pump();
        EXPECT_FALSE(box->property("checked").toBool());
    }
}

TEST(FolderDropTest, OnlyLocalFoldersInNameOrder) {
    PageHarness::Application();
    TempDir dir;
    // Name order and path order differ: the folders' own names decide, then the full path.
    const auto beta = dir.MakeDir("a/beta");
    const auto alpha = dir.MakeDir("b/Alpha");
    const auto otherBeta = dir.MakeDir("0/beta");
    const auto file = dir.Write("file.txt", "x");
    const auto url = [](const std::filesystem::path& p) { return QUrl::fromLocalFile(QString::fromStdString(p.string())); };
    const auto text = [](const std::filesystem::path& p) { return QString::fromStdString(p.string()); };
    const Views::FolderDrop drop;
    // Of the seven URLs the file, the web address and the missing folder fall out, and the folder
    // given twice is kept once, which leaves three.
    const QStringList paths = drop.folderPaths({url(beta), url(file), QUrl(QStringLiteral("https://example.org/x")),
                                                url(dir.Path() / "missing"), url(alpha), url(beta), url(otherBeta)});
    // Sorted by path alone, 0/beta would come first and b/Alpha last. By name Alpha leads, and the
    // two folders called beta are then settled by path, 0 before a.
    EXPECT_EQ(paths, (QStringList{text(alpha), text(otherBeta), text(beta)}));
    EXPECT_FALSE(drop.hasLocalUrls({QUrl(QStringLiteral("https://example.org/x"))}));
}

TEST(ReusableControlTest, TeachingTipAndCollapsibleSection) {
    PageHarness harness;
    QQmlComponent component(harness.Engine());
    // closedCount counts the tip's closed signal, so the test can tell one closing from two. The
    // document has no URL of its own, as its types all come from imports.
    component.setData(R"(
        import QtQuick
        import Velmora.Views
        Item {
            id: root
            width: 600; height: 400
            property int closedCount: 0
            Rectangle { id: anchorItem; objectName: "anchorItem"; width: 100; height: 30 }
            TeachingTip { objectName: "tip"; target: anchorItem; title: "Tip title"; subtitle: "Tip text"
                          onClosed: root.closedCount++ }
            CollapsibleSection { objectName: "section"; y: 200; width: 400; header: "Section"
                Rectangle { objectName: "sectionBody"; width: 50; height: 50 } }
        }
    )", QUrl());
    std::unique_ptr<QObject> root(component.create());
    ASSERT_NE(root, nullptr) << component.errorString().toStdString();
    auto* item = qobject_cast<QQuickItem*>(root.get());
    item->setParentItem(harness.Window()->contentItem());
    auto* tip = root->findChild<QObject*>(QStringLiteral("tip"));
    ASSERT_NE(tip, nullptr);
    QMetaObject::invokeMethod(tip, "open");
    harness.Pump();
    EXPECT_TRUE(tip->property("visible").toBool());
    harness.Click(harness.Find(QStringLiteral("teachingTipCloseButton")));
    // Closed once its close transition has run.
    EXPECT_TRUE(QTest::qWaitFor([&] {
        harness.Pump();
        return !tip->property("visible").toBool();
    }));
    // One click gives exactly one closed signal, even though the tip stays visible for a while
    // after it.
    EXPECT_EQ(root->property("closedCount").toInt(), 1);

    auto* body = root->findChild<QQuickItem*>(QStringLiteral("sectionBody"));
    ASSERT_NE(body, nullptr);
    // The body exists from the start and is merely hidden while the section is collapsed, which is
    // why it can be found before the header is clicked.
    EXPECT_FALSE(body->isVisible());
    harness.Click(harness.Find(QStringLiteral("sectionHeader")));
    EXPECT_TRUE(body->isVisible());
}

// Closing a tip by key gives the keyboard focus back where it was; when that control has gone
// meanwhile (the first-run tips outlive the page that had the focus), to the tip's target, so
// the focus is not left nowhere.
TEST(ReusableControlTest, AClosedTipGivesTheFocusBackOrElseToItsTarget) {
    for (const bool gone : {false, true}) {
        SCOPED_TRACE(gone);
        PageHarness harness;
        QQmlComponent component(harness.Engine());
        component.setData(R"(
            import QtQuick
            import QtQuick.Controls
            import Velmora.Views
            Item {
                width: 600; height: 400
                Button { id: anchorButton; objectName: "anchorButton"; text: "Add" }
                Button { objectName: "before"; y: 200; text: "Before" }
                TeachingTip { objectName: "tip"; target: anchorButton; title: "Tip title"; subtitle: "Tip text" }
            }
        )", QUrl());
        std::unique_ptr<QObject> root(component.create());
        ASSERT_NE(root, nullptr) << component.errorString().toStdString();
        qobject_cast<QQuickItem*>(root.get())->setParentItem(harness.Window()->contentItem());
        auto* before = root->findChild<QQuickItem*>(QStringLiteral("before"));
        auto* tip = root->findChild<QObject*>(QStringLiteral("tip"));
        // The button must hold the focus before the tip opens, as that is the place the focus
        // should return to.
        before->forceActiveFocus(Qt::TabFocusReason);
        QMetaObject::invokeMethod(tip, "open");
        // Escape is sent only once the tip reports itself opened, so the key does not land in the
        // middle of its opening.
        ASSERT_TRUE(QTest::qWaitFor([&] {
            harness.Pump();
            return tip->property("opened").toBool();
        }));
        // Hiding is enough to stand for a control that has gone: the object still exists, but it
        // can no longer take the focus.
        if (gone) before->setVisible(false);
        QTest::keyClick(harness.Window(), Qt::Key_Escape);
        ASSERT_TRUE(QTest::qWaitFor([&] {
            harness.Pump();
            return !tip->property("visible").toBool();
        }));
        auto* focused = harness.Window()->activeFocusItem();
        // No active focus item would mean that the focus was left nowhere.
        ASSERT_NE(focused, nullptr);
        EXPECT_EQ(focused->objectName().toStdString(), gone ? "anchorButton" : "before");
    }
}

} // namespace
} // namespace Velmora::Tests
