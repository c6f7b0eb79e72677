/*
 * Starts the program's save, folder and open pickers through Platform::Pickers and checks the Qt
 * file dialog that comes up. A pick returns a task at once; OpenDialog waits for the dialog, the
 * test types into it or rejects it, and Finish runs the dispatcher until the task has its result.
 * The bridge lives from SetUp to TearDown, and home is a temporary folder, so start folders and
 * written files are known.
 */
#include "FileDialogTyping.h"
#include "PageHarness.h"
#include "Platform/Pickers.h"
#include "Support/ScopedHome.h"
#include "Support/TestSupport.h"
#include "Views/Dialogs/PickerBridge.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QQuickWindow>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace Velmora::Tests {
namespace {

namespace fs = std::filesystem;

// The window's pickers as the user meets them: Qt's file dialog, driven by typing into it.
class PickerHostTest : public ::testing::Test {
protected:
    void SetUp() override {
        // File dialogs are widgets and need the QApplication to exist first.
        PageHarness::Application();
        dispatcher_ = TestDispatcher();
        home_ = std::make_unique<ScopedHome>(dir_.Path());
        bridge_ = std::make_unique<Views::PickerBridge>();
    }
    void TearDown() override {
        // The bridge goes first, so that whatever its end leaves in the queue is still run by the
        // dispatcher.
        bridge_.reset();
        dispatcher_->RunUntilIdle();
    }

    QFileDialog* OpenDialog() { return WaitForFileDialog(*bridge_); }
    // The label of the dialog's accepting button, without the ampersand that marks its shortcut
    // key. Empty when there is no button box or no such button.
    static QString AcceptText(QFileDialog* dialog) {
        auto* box = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        if (!box || box->buttons().isEmpty()) return {};
        for (auto* button : box->buttons())
            if (box->buttonRole(button) == QDialogButtonBox::AcceptRole) return button->text().remove(QLatin1Char('&'));
        return {};
    }
    // qWaitFor handles Qt's events between tries, and each try runs the dispatcher, so both sides
    // of the pick move on. A cancelled pick and one that never ends both return nullopt, but the
    // second also fails the expectation.
    std::optional<std::string> Finish(Platform::Task<std::optional<std::string>>& task) {
        EXPECT_TRUE(QTest::qWaitFor([&] {
            dispatcher_->RunUntilIdle();
            return task.IsCompleted();
        }));
        return task.IsCompleted() ? task.Result() : std::nullopt;
    }
    // The tests below see these values again in the dialog: the name and extension become
    // scanData.JQFR in the name field, and the type choice becomes the filter "JQFR (*.JQFR)".
    static Platform::FileSavePickerOptions ResultsSave() {
        Platform::FileSavePickerOptions options;
        options.DefaultFileExtension = ".JQFR";
        options.SuggestedFileName = "scanData";
        options.FileTypeChoices.push_back({"JQFR", {".JQFR"}});
        options.Title = "Save results";
        return options;
    }

    std::shared_ptr<Platform::ManualDispatcher> dispatcher_;
    TempDir dir_;
    std::unique_ptr<ScopedHome> home_;
    std::unique_ptr<Views::PickerBridge> bridge_;
};

// Three saves in one home folder, and their order matters: the second leaves the dialog in "kept",
// which is where the third expects to start.
TEST_F(PickerHostTest, ASaveTakesTheTypedNameWithItsExtensionAndAsksBeforeReplacing) {
    // No Documents folder: the dialog opens in home, titled, with a Save button.
    auto first = Platform::Pickers::Current()->PickSaveFileAsync(ResultsSave());
    auto* dialog = OpenDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Save results"));
    EXPECT_EQ(AcceptText(dialog), QStringLiteral("Save"));
    EXPECT_EQ(fs::path(dialog->directory().absolutePath().toStdString()), dir_.Path());
    EXPECT_EQ(NameField(dialog)->text(), QStringLiteral("scanData.JQFR"));
    EXPECT_EQ(dialog->nameFilters(), QStringList{QStringLiteral("JQFR (*.JQFR)")});
    // Saving an image does not create missing folders, so the folder is made first.
    QDir().mkpath(QStringLiteral(VELMORA_SCREENSHOT_DIR));
    EXPECT_TRUE(dialog->grab().save(QStringLiteral(VELMORA_SCREENSHOT_DIR "/picker-save-results.png")));
    TypeAndReturn(dialog, QStringLiteral("holiday"));
    EXPECT_EQ(Finish(first), (dir_.Path() / "holiday.JQFR").string());

    // A name with a dot of its own still gets the extension.
    fs::create_directories(dir_.Path() / "kept");
    auto second = Platform::Pickers::Current()->PickSaveFileAsync(ResultsSave());
    dialog = OpenDialog();
    ASSERT_NE(dialog, nullptr);
    dialog->setDirectory(QString::fromStdString((dir_.Path() / "kept").string()));
    // Qt's default suffix is added to names that have none, and ".v2" would count as one. The
    // expected result keeps it and adds the real extension: scan.v2.JQFR.
    TypeAndReturn(dialog, QStringLiteral("scan.v2"));
    EXPECT_EQ(Finish(second), (dir_.Path() / "kept" / "scan.v2.JQFR").string());

    // The next dialog opens where the last one was left; an existing name is asked about,
    // and declining keeps the dialog open.
    dir_.Write("kept/old.JQFR", "earlier results");
    auto third = Platform::Pickers::Current()->PickSaveFileAsync(ResultsSave());
    dialog = OpenDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(fs::path(dialog->directory().absolutePath().toStdString()), dir_.Path() / "kept");
    int asked = 0;
    QTimer answer;
    // The question about replacing runs its own event loop inside TypeAndReturn, which does not
    // return until it is answered. A timer still fires in that loop, so it can find the box and
    // click No.
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            ++asked;
            box->button(QMessageBox::No)->click();
        }
    });
    answer.start(10);
    TypeAndReturn(dialog, QStringLiteral("old"));
    answer.stop();
    // The timer fires every 10 ms, so a question that came back after the No would be counted
    // again.
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(dialog->isVisible());
    // Declining left the pick unfinished; rejecting the dialog ends it with no value.
    dialog->reject();
    EXPECT_EQ(Finish(third), std::nullopt);
    EXPECT_EQ(ReadFile(dir_.Path() / "kept/old.JQFR"), "earlier results");
}

TEST_F(PickerHostTest, ATypedFolderIsTheFolderChosen) {
    // One folder with a subfolder and one without, since a dialog could treat the two differently
    // when their path is typed. Documents exists here, unlike in the save test, as the start
    // location asked for below.
    fs::create_directories(dir_.Path() / "imgs" / "other");
    fs::create_directories(dir_.Path() / "bare");
    fs::create_directories(dir_.Path() / "Documents");
    struct Case {
        const char* typed;
        fs::path chosen;
    };
    for (const auto& c : {Case{"imgs", dir_.Path() / "imgs"}, Case{"bare", dir_.Path() / "bare"}}) {
        SCOPED_TRACE(c.typed);
        auto picked = Platform::Pickers::Current()->PickSingleFolderAsync(
            {Platform::PickerLocation::DocumentsLibrary, {"*"}, "Choose a folder to scan"});
        auto* dialog = OpenDialog();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Choose a folder to scan"));
        EXPECT_EQ(AcceptText(dialog), QStringLiteral("Choose"));
        dialog->grab().save(QStringLiteral(VELMORA_SCREENSHOT_DIR "/picker-folder.png"));
        // A full path typed: the folder itself, not one inside it, with or without subfolders.
        TypeAndReturn(dialog, QString::fromStdString((dir_.Path() / c.typed).string()));
        EXPECT_EQ(Finish(picked), c.chosen.string());
    }
}

TEST_F(PickerHostTest, ADarkWindowGetsADarkDialog) {
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark);
        QQuickWindow window;
        // The window's colour is the one thing that changes between the rounds, so the dialog's
        // theme must follow from it. The dark grey has a lightness of about 0.06 and white has 1,
        // on either side of the 0.5 tested below.
        window.setColor(dark ? QColor(0x10, 0x10, 0x10) : QColor(Qt::white));
        // Given to the bridge before the pick starts, so it is known when the dialog is made.
        bridge_->setWindow(&window);
        auto picked = Platform::Pickers::Current()->PickSaveFileAsync(ResultsSave());
        auto* dialog = OpenDialog();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->palette().color(QPalette::Window).lightnessF() < 0.5, dark);
        if (dark) dialog->grab().save(QStringLiteral(VELMORA_SCREENSHOT_DIR "/picker-save-results-dark.png"));
        dialog->reject();
        EXPECT_EQ(Finish(picked), std::nullopt);
        // The window is destroyed at the end of the round, so the bridge must let go of it first.
        bridge_->setWindow(nullptr);
    }
}

TEST_F(PickerHostTest, TheDialogIsReachableByTabAndNamedForScreenReaders) {
    fs::create_directories(dir_.Path() / "photos");
    auto picked = Platform::Pickers::Current()->PickSingleFileAsync({{".JQFR"}, "Load results"});
    auto* dialog = OpenDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Load results"));
    EXPECT_EQ(dialog->nameFilters(), QStringList{QStringLiteral("JQFR (*.JQFR)")}); // as the save names it
    // listView and the names in the loop further down are object names that Qt's own file dialog
    // gives its parts.
    auto* list = dialog->findChild<QAbstractItemView*>(QStringLiteral("listView"));
    ASSERT_NE(list, nullptr);
    // Tab from the name field comes round to the folder list.
    bool reached = false;
    // The focus chain is a ring that also holds widgets Tab passes over, so meeting the list is
    // not enough: its policy must accept Tab as well. The limit of 60 steps ends the walk if the
    // list is never met.
    QWidget* at = NameField(dialog);
    for (int i = 0; i < 60 && !reached; ++i) {
        at = at->nextInFocusChain();
        reached = at == list && (list->focusPolicy() & Qt::TabFocus);
    }
    EXPECT_TRUE(reached);
    for (const char* part : {"toParentButton", "listView", "fileNameEdit", "lookInCombo", "sidebar"}) {
        auto* widget = dialog->findChild<QWidget*>(QString::fromLatin1(part));
        ASSERT_NE(widget, nullptr) << part;
        // Asks for the name as a screen reader would, through the accessible interface and not the
        // widget's own properties.
        auto* accessible = QAccessible::queryAccessibleInterface(widget);
        ASSERT_NE(accessible, nullptr) << part;
        EXPECT_FALSE(accessible->text(QAccessible::Name).isEmpty()) << part;
    }
    // The rows are read by their names.
    auto* accessibleList = QAccessible::queryAccessibleInterface(list);
    ASSERT_NE(accessibleList, nullptr);
    // The dialog's file model reads folders in the background, so the row for "photos" may come
    // later than the dialog. The rows are looked through again until it is there.
    EXPECT_TRUE(QTest::qWaitFor([&] {
        for (int i = 0; i < accessibleList->childCount(); ++i)
            if (auto* row = accessibleList->child(i); row && row->text(QAccessible::Name) == QStringLiteral("photos"))
                return true;
        return false;
    }));
    // The pick is still open at this point; rejecting lets its task finish before TearDown removes
    // the bridge.
    dialog->reject();
    EXPECT_EQ(Finish(picked), std::nullopt);
}

} // namespace
} // namespace Velmora::Tests
