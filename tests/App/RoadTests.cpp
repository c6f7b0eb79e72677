// The whole road in the program's own window (offscreen): first run, a duplicate scan with
// deletion to the trash, results saved and loaded, a settings change that excludes a folder,
// and an empty-folder scan. Driven once by objectName and mouse clicks and once by key events
// alone; dialogs are answered with the window's own dialog buttons, and every dialog the road
// expects must come; only the folder and file pickers are scripted.
#include "App/App.h"
#include "DataModel/Model/SettingsModel.h"
#include "Interfaces/IJQSettingsContextService.h"
#include "Platform/Log.h"
#include "Platform/Mvvm/ServiceCollection.h"
#include "Shared/CoreAppSettings.h"
#include "Shared/Utility.h"
#include "Support/ScriptedPickerHost.h"
#include "Support/ScrollIntoView.h"
#include "Support/TestSupport.h"
#include "Views/Navigation/Frame.h"

#include <QDir>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTest>
#include <QtQuickTest/quicktest.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <random>

namespace Velmora::Tests {
namespace {

namespace fs = std::filesystem;

void EnsureApplication() {
    static int argc = 1;
    static char name[] = "velmora_tests_App";
    static char* argv[] = {name, nullptr};
    QQuickStyle::setStyle(QStringLiteral("Universal"));
    // Never destroyed: Qt Quick's theme must outlive the static destructors at exit.
    static auto* app = new QGuiApplication(argc, argv);
    static_cast<void>(app);
}

// 12 KB of bytes from the seed: above the smallest size filter; equal seeds, equal content.
void WriteContent(const fs::path& path, unsigned seed) {
    fs::create_directories(path.parent_path());
    std::mt19937 bytes(seed);
    std::string data(12 * 1024, '\0');
    for (auto& c : data) c = static_cast<char>(bytes());
    std::ofstream(path, std::ios::binary) << data;
}

fs::path TrashFiles() { return fs::path(std::getenv("XDG_DATA_HOME")) / "Trash" / "files"; }

class RoadTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        EnsureApplication();
        dispatcher_ = TestDispatcher();
        Platform::Ioc::Default().ResetForTests();
    }
    void TearDown() override {
        app_.reset();
        Platform::Log::Shutdown();
        Platform::Ioc::Default().ResetForTests();
    }

    void Pump(int rounds = 3) {
        for (int i = 0; i < rounds; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            dispatcher_->RunUntilIdle();
        }
    }
    // Pumps until the condition holds (the scan's workers run on their own threads).
    bool WaitFor(const std::function<bool()>& condition, int ms = 20000) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) {
            Pump(1);
            if (condition()) {
                Pump();
                return true;
            }
            QTest::qWait(5);
        }
        return false;
    }
    // Nothing left to run now: no queued work, no pending events, the window laid out.
    void Idle() {
        Pump();
        QQuickTest::qWaitForPolish(window_);
        Pump();
    }

    static void Collect(QQuickItem* item, const QString& name, std::vector<QQuickItem*>& found) {
        if (!item || !item->isVisible()) return;
        if (item->objectName() == name) found.push_back(item);
        for (auto* child : item->childItems()) Collect(child, name, found);
    }
    // The shown items of that name, top to bottom.
    std::vector<QQuickItem*> All(const QString& name) const {
        std::vector<QQuickItem*> found;
        Collect(window_->contentItem(), name, found);
        std::stable_sort(found.begin(), found.end(),
                         [](QQuickItem* a, QQuickItem* b) { return a->mapToScene({0, 0}).y() < b->mapToScene({0, 0}).y(); });
        return found;
    }
    QQuickItem* Find(const char* name) const {
        auto found = All(QString::fromLatin1(name));
        return found.empty() ? nullptr : found.front();
    }
    std::vector<std::string> Texts(const char* name) const {
        std::vector<std::string> texts;
        for (auto* item : All(QString::fromLatin1(name))) texts.push_back(item->property("text").toString().toStdString());
        return texts;
    }
    void Click(QQuickItem* item) {
        ASSERT_NE(item, nullptr);
        ASSERT_TRUE(item->isEnabled()) << item->objectName().toStdString();
        const auto centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
        QTest::mouseClick(window_, Qt::LeftButton, Qt::NoModifier, centre);
        Idle();
    }
    void Click(const char* name) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(WaitFor([&] { return Find(name) != nullptr; }, 5000)) << name;
        Click(Find(name));
    }
    // Scrolls the item's page so the item is in view, as the user would.
    void ScrollTo(const char* name) {
        auto* item = Find(name);
        ASSERT_NE(item, nullptr) << name;
        ScrollIntoView(item);
        Idle();
    }
    // A shown item (other than except) whose text is this: an entry of an open list.
    QQuickItem* WithText(const QString& text, QQuickItem* except) const {
        std::vector<QQuickItem*> all;
        CollectAll(window_->contentItem(), all);
        for (auto* item : all)
            if (item != except && item->property("text").toString() == text && item->inherits("QQuickItemDelegate")) return item;
        return nullptr;
    }
    static void CollectAll(QQuickItem* item, std::vector<QQuickItem*>& found) {
        if (!item || !item->isVisible()) return;
        found.push_back(item);
        for (auto* child : item->childItems()) CollectAll(child, found);
    }
    bool DialogOpen() const {
        auto* dialog = window_->findChild<QObject*>(QStringLiteral("contentDialogHost"));
        return dialog && dialog->property("opened").toBool();
    }
    // Answers the window's dialog with the button of that name.
    void Answer(const char* button) {
        SCOPED_TRACE(button);
        ASSERT_TRUE(WaitFor([&] { return DialogOpen(); }, 5000)) << "no dialog opened";
        Click(button);
        ASSERT_TRUE(WaitFor([&] { return !DialogOpen(); }, 5000));
    }
    std::string CurrentPage(const char* frameName) const {
        auto* frame = window_->findChild<Views::Frame*>(QString::fromLatin1(frameName));
        return frame ? frame->currentPageType().toStdString() : std::string();
    }
    void Grab(const char* name) {
        QDir().mkpath(QStringLiteral(VELMORA_SCREENSHOT_DIR));
        Idle();
        const auto path = QStringLiteral(VELMORA_SCREENSHOT_DIR "/road-%1-%2.png")
                              .arg(QLatin1String(name), GetParam() ? QStringLiteral("dark") : QStringLiteral("light"));
        EXPECT_TRUE(window_->grabWindow().save(path)) << path.toStdString();
    }
    void AddFolder(const fs::path& folder) {
        pickers_->Enqueue(folder.string());
        Click("AddFolderAppBarButton");
    }
    void CloseTip() {
        ASSERT_TRUE(WaitFor([&] { return Find("teachingTipCloseButton") != nullptr; }, 5000));
        Click(Find("teachingTipCloseButton"));
    }
    // The file paths of the shown duplicate rows, top to bottom.
    std::vector<std::string> Paths() const { return Texts("filePathText"); }

    // Key events only, as a user without a mouse.
    void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(window_, key, modifiers);
        Idle();
    }
    QQuickItem* Focused() const { return window_->activeFocusItem(); }
    std::string FocusedName() const { return Focused() ? Focused()->objectName().toStdString() : std::string(); }
    // Tabs on until the control of that name has the focus; fails when Tab never reaches it.
    void TabTo(const char* name) {
        SCOPED_TRACE(name);
        for (int i = 0; i < 120 && FocusedName() != name; ++i) Press(Qt::Key_Tab);
        ASSERT_EQ(FocusedName(), name) << "Tab does not reach " << name;
    }
    // Enter on the control of that name, reached with Tab.
    void Activate(const char* name) {
        TabTo(name);
        Press(Qt::Key_Return);
    }
    // Answers the window's dialog with Enter (its default button), once it has come.
    void EnterOnDialog() {
        ASSERT_TRUE(WaitFor([&] { return DialogOpen(); }, 5000)) << "no dialog opened";
        Press(Qt::Key_Return);
        ASSERT_TRUE(WaitFor([&] { return !DialogOpen(); }, 5000));
    }
    // The launched program with the theme of the test's parameter in the preferences and the
    // settings row, as after a choice on the settings page.
    void Launch() {
        Shared::CoreAppSettings::SetThemeOptionIndex(GetParam() ? 1 : 0);
        app_ = std::make_unique<App::App>();
        app_->OnLaunched();
        window_ = qobject_cast<QQuickWindow*>(app_->Engine()->rootObjects().value(0));
        ASSERT_NE(window_, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window_));
        window_->resize(1200, 800);
        pickers_ = ScriptedPickerHost::Install();
        auto settings = Platform::Ioc::Default().GetService<Interfaces::IJQSettingsContextService>();
        auto row = settings->JQSettings();
        row.JQTheme = GetParam() ? DataModel::Model::SettingsModel::ThemeSelected::Dark : DataModel::Model::SettingsModel::ThemeSelected::Light;
        settings->UpdateSettings(row);
        Idle();
    }
    std::unique_ptr<App::App> app_;

    std::shared_ptr<Platform::ManualDispatcher> dispatcher_;
    std::shared_ptr<ScriptedPickerHost> pickers_;
    QQuickWindow* window_ = nullptr;
};

TEST_P(RoadTest, FirstRunScanReviewDeleteSaveLoadSettingsAndEmptyFolders) {
    ScopedDataDir data;
    TempDir tree;
    const auto a = tree.Path() / "Pictures", b = tree.Path() / "Backup", inner = b / "Old", c = tree.Path() / "Projects";
    WriteContent(a / "photo.zip", 1);
    WriteContent(b / "photo.zip", 1);     // same content as Pictures/photo.zip
    WriteContent(a / "song.mp3", 2);
    WriteContent(b / "song.mp3", 3);      // same name, other content
    WriteContent(a / "notes.zip", 4);
    WriteContent(inner / "notes.zip", 5); // same name, in the folder excluded later
    fs::create_directories(c / "empty-one");
    fs::create_directories(c / "nested" / "empty-two");
    WriteContent(c / "keep.zip", 6);

    Launch();
    if (HasFatalFailure()) return;
    auto settings = Platform::Ioc::Default().GetService<Interfaces::IJQSettingsContextService>();

    // First run: what's new, then Continue to the main page with the first entry shown.
    EXPECT_EQ(CurrentPage("rootFrame"), "WhatsNewPage");
    Grab("whats-new");
    Click("ContinueButton");
    ASSERT_TRUE(WaitFor([&] { return CurrentPage("rootFrame") == "MainPage"; }, 5000));
    EXPECT_EQ(Shared::CoreAppSettings::LastSeenVersion(), Shared::Utility::VersionString());
    EXPECT_EQ(CurrentPage("MasterPageContentFrame"), "ScanDuplicatesPage");
    // The guide: the pane's tip, then the scan page's tip; then it is done.
    CloseTip();
    CloseTip();
    EXPECT_TRUE(Shared::CoreAppSettings::IsGuideShown());

    // All file types, two real folders, a scan by content: one set across both folders.
    Click("AllTypesMenuItem");
    AddFolder(a);
    AddFolder(b);
    EXPECT_EQ(Texts("folderNameText"), (std::vector<std::string>{"Pictures", "Backup"}));
    Click("ScanButton");
    ASSERT_TRUE(WaitFor([&] { return !Texts("setHeaderText").empty(); }));
    EXPECT_EQ(Texts("setHeaderText"), std::vector<std::string>{"Set - 1"});
    auto paths = Paths();
    std::sort(paths.begin(), paths.end());
    EXPECT_EQ(paths, (std::vector<std::string>{(b / "photo.zip").string(), (a / "photo.zip").string()}));
    Grab("results");

    // Sort by path, then check by folder: only the Backup copy is checked.
    Click("SortAppBarButton");
    Click("sortByPath");
    EXPECT_EQ(Paths(), (std::vector<std::string>{(b / "photo.zip").string(), (a / "photo.zip").string()}));
    Click("SelectionAppBarButton");
    auto entries = All(QStringLiteral("selectByFolderMenuItem"));
    ASSERT_EQ(entries.size(), 2u);
    Click(entries[1]);
    auto boxes = All(QStringLiteral("fileCheckBox"));
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_TRUE(boxes[0]->property("checked").toBool());
    EXPECT_FALSE(boxes[1]->property("checked").toBool());

    // Delete asks first, then moves the checked file to the trash.
    Click("DeleteButton");
    // The count of deleted files follows at once, so the dialog may never be seen closed.
    ASSERT_TRUE(WaitFor([&] { return DialogOpen(); }, 5000));
    Click("primaryButton");
    ASSERT_TRUE(WaitFor([&] { return !fs::exists(b / "photo.zip"); }));
    EXPECT_TRUE(fs::exists(TrashFiles() / "photo.zip"));
    EXPECT_TRUE(fs::exists(a / "photo.zip"));
    ASSERT_TRUE(WaitFor([&] { return Paths().size() == 1; }));
    // With no review address the count of deleted files is told, with OK only.
    Answer("primaryButton");
    EXPECT_FALSE(DialogOpen()) << "deleting to the trash asks once and tells once";
    const auto shownRows = Paths();

    // Save the results, clear, load them back.
    const auto results = tree.Path() / "scanData.JQFR";
    pickers_->Enqueue(results.string());
    Click("SaveResultsAppBarButton");
    ASSERT_TRUE(WaitFor([&] { return fs::exists(results); }));
    Idle();
    EXPECT_FALSE(DialogOpen()) << "saving tells nothing";
    Click("ClearAppBarButton");
    Answer("primaryButton");
    ASSERT_TRUE(WaitFor([&] { return Paths().empty(); }));
    pickers_->Enqueue(results.string());
    Click("LoadResultsAppBarButton");
    ASSERT_TRUE(WaitFor([&] { return !Paths().empty(); }));
    EXPECT_EQ(Paths(), shownRows);

    // The settings: leaving the loaded results asks first. Same name, and exclude Backup/Old.
    Click("SettingsMenuItem");
    Answer("primaryButton");
    ASSERT_EQ(CurrentPage("MasterPageContentFrame"), "SettingsPage");
    auto* criterion = Find("ScanTypeAlgoOptions");
    ASSERT_NE(criterion, nullptr);
    // Open the list and pick "same name" in it.
    Click(criterion);
    const auto sameNameText = QString::fromStdString(Shared::Utility::GetResourceString("SameNameText"));
    QQuickItem* sameName = nullptr;
    ASSERT_TRUE(WaitFor([&] {
        sameName = WithText(sameNameText, criterion);
        return sameName != nullptr;
    }, 5000));
    Click(sameName);
    EXPECT_EQ(settings->JQSettings().ScanAlgorithmType,
              DataModel::Model::SettingsModel::ScanAlgorithm::SameName);
    EXPECT_EQ(criterion->property("currentIndex").toInt(), 1);
    ScrollTo("ExcludeFoldersExpanderHeader");
    Click("ExcludeFoldersExpanderHeader");
    pickers_->Enqueue(inner.string());
    ScrollTo("AddExcludedFolderButton");
    Click("AddExcludedFolderButton");
    ASSERT_TRUE(WaitFor([&] { return Texts("excludedFolderPathText") == std::vector<std::string>{inner.string()}; }, 5000));
    EXPECT_FALSE(DialogOpen());
    Grab("settings");

    // Back to all types: by name, Backup/Old's notes are left out; the songs pair up.
    Click("AllTypesMenuItem");
    ASSERT_EQ(CurrentPage("MasterPageContentFrame"), "ScanDuplicatesPage");
    EXPECT_TRUE(Paths().empty()) << "a new page";
    AddFolder(a);
    AddFolder(b);
    Click("ScanButton");
    ASSERT_TRUE(WaitFor([&] { return !Texts("setHeaderText").empty(); }));
    paths = Paths();
    std::sort(paths.begin(), paths.end());
    EXPECT_EQ(paths, (std::vector<std::string>{(b / "song.mp3").string(), (a / "song.mp3").string()}));

    // Empty folders: the two empty ones are found and moved to the trash.
    Click("EmptyFoldersMenuItem");
    Answer("primaryButton");
    ASSERT_EQ(CurrentPage("MasterPageContentFrame"), "EmptyFolderScanPage");
    AddFolder(c);
    Click("ScanButton");
    ASSERT_TRUE(WaitFor([&] { return All(QStringLiteral("folderCheckBox")).size() == 2; }));
    auto names = Texts("folderNameText");
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"empty-one", "empty-two"}));
    Grab("empty-folders");
    Click("DeleteButton");
    ASSERT_TRUE(WaitFor([&] { return !fs::exists(c / "empty-one") && !fs::exists(c / "nested" / "empty-two"); }));
    EXPECT_TRUE(fs::exists(TrashFiles() / "empty-one"));
    EXPECT_TRUE(fs::exists(c / "keep.zip"));
    EXPECT_TRUE(fs::exists(c / "nested"));
}

TEST_P(RoadTest, TheWholeRoadByKeyboardAlone) {
    ScopedDataDir data;
    TempDir tree;
    const auto a = tree.Path() / "Pictures", b = tree.Path() / "Backup", c = tree.Path() / "Projects";
    WriteContent(a / "photo.zip", 1);
    WriteContent(b / "photo.zip", 1);
    fs::create_directories(c / "empty-one");
    WriteContent(c / "keep.zip", 6);
    Launch();
    auto settings = Platform::Ioc::Default().GetService<Interfaces::IJQSettingsContextService>();

    // What's new: Tab to Continue, Enter. The guide's two tips close with Escape.
    ASSERT_EQ(CurrentPage("rootFrame"), "WhatsNewPage");
    Activate("ContinueButton");
    ASSERT_TRUE(WaitFor([&] { return CurrentPage("rootFrame") == "MainPage"; }, 5000));
    for (int tip = 0; tip < 2; ++tip) {
        ASSERT_TRUE(WaitFor([&] { return Find("teachingTipCloseButton") != nullptr; }, 5000)) << "tip " << tip;
        Press(Qt::Key_Escape);
        ASSERT_TRUE(WaitFor([&] { return Find("teachingTipCloseButton") == nullptr || tip == 0; }, 5000));
    }
    ASSERT_TRUE(WaitFor([&] { return Shared::CoreAppSettings::IsGuideShown(); }, 5000));

    // Pick a kind: along the pane with the arrow keys, open with Enter.
    TabTo("firstMenuItem");
    for (int i = 0; i < 5; ++i) Press(Qt::Key_Down);
    ASSERT_EQ(FocusedName(), "AllTypesMenuItem");
    Press(Qt::Key_Return);
    ASSERT_TRUE(WaitFor([&] { return CurrentPage("MasterPageContentFrame") == "ScanDuplicatesPage"; }, 5000));

    // Add the two folders and scan; the focus then is on the first file.
    pickers_->Enqueue(a.string());
    Activate("AddFolderAppBarButton");
    ASSERT_TRUE(WaitFor([&] { return Texts("folderNameText").size() == 1; }, 5000));
    pickers_->Enqueue(b.string());
    Activate("AddFolderAppBarButton");
    ASSERT_TRUE(WaitFor([&] { return Texts("folderNameText").size() == 2; }, 5000));
    Activate("ScanButton");
    ASSERT_TRUE(WaitFor([&] { return Paths().size() == 2; }));
    ASSERT_TRUE(WaitFor([&] { return Focused() && Focused()->property("path").isValid(); }, 5000)) << "the first result has the focus";

    // Check: uncheck everything through the selection menu, then Space on the Backup copy.
    Activate("SelectionAppBarButton");
    ASSERT_TRUE(WaitFor([&] { return Find("unselectAllMenuItem") != nullptr; }, 5000));
    for (int i = 0; i < 10 && FocusedName() != "unselectAllMenuItem"; ++i) Press(Qt::Key_Down);
    ASSERT_EQ(FocusedName(), "unselectAllMenuItem");
    Press(Qt::Key_Return);
    ASSERT_TRUE(WaitFor([&] {
        const auto boxes = All(QStringLiteral("fileCheckBox"));
        return boxes.size() == 2 && !boxes[0]->property("checked").toBool() && !boxes[1]->property("checked").toBool();
    }));
    // Tab to the list: its current row takes the focus; Down walks the rows.
    for (int i = 0; i < 40 && !(Focused() && Focused()->property("path").isValid()); ++i) Press(Qt::Key_Tab);
    ASSERT_TRUE(Focused() && Focused()->property("path").isValid()) << "Tab does not reach the result rows";
    for (int i = 0; i < 4 && Focused()->property("path").toString().toStdString() != (b / "photo.zip").string(); ++i)
        Press(Qt::Key_Down);
    ASSERT_EQ(Focused()->property("path").toString().toStdString(), (b / "photo.zip").string());
    Press(Qt::Key_Space);

    // Delete: Enter on the button, Enter on the dialog's default button.
    Activate("DeleteButton");
    // The confirmation, then the count of deleted files, which may follow before the first
    // is seen closed: each is answered with Enter on its default button.
    ASSERT_TRUE(WaitFor([&] { return DialogOpen(); }, 5000)) << "no confirmation";
    Press(Qt::Key_Return);
    ASSERT_TRUE(WaitFor([&] { return !fs::exists(b / "photo.zip"); }));
    EXPECT_TRUE(fs::exists(a / "photo.zip"));
    EXPECT_TRUE(fs::exists(TrashFiles() / "photo.zip"));
    ASSERT_TRUE(WaitFor([&] { return Paths().size() == 1; }));
    EnterOnDialog();
    EXPECT_EQ(FocusedName(), "DeleteButton") << "the focus is back where it was before the dialogs";

    // Settings: Tab round to the pane's settings entry; leaving the results asks first.
    Activate("SettingsMenuItem");
    EnterOnDialog();
    ASSERT_TRUE(WaitFor([&] { return CurrentPage("MasterPageContentFrame") == "SettingsPage"; }, 5000));
    // The criterion by keys: Space opens the list, Down moves, Enter chooses.
    TabTo("ScanTypeAlgoOptions");
    Press(Qt::Key_Space);
    Press(Qt::Key_Down);
    Press(Qt::Key_Return);
    EXPECT_EQ(settings->JQSettings().ScanAlgorithmType, DataModel::Model::SettingsModel::ScanAlgorithm::SameName);
    // Exclude a folder: open the section with Enter, then its Add folder button.
    Activate("ExcludeFoldersExpanderHeader");
    ASSERT_TRUE(Find("ExcludeFoldersExpander")->property("expanded").toBool());
    pickers_->Enqueue((b / "Old").string());
    fs::create_directories(b / "Old");
    Activate("AddExcludedFolderButton");
    ASSERT_TRUE(WaitFor([&] { return Texts("excludedFolderPathText").size() == 1; }, 5000));
    Grab("keyboard-settings");

    // Empty folders: found and moved to the trash, by keys only.
    Activate("EmptyFoldersMenuItem");
    ASSERT_TRUE(WaitFor([&] { return CurrentPage("MasterPageContentFrame") == "EmptyFolderScanPage"; }, 5000));
    pickers_->Enqueue(c.string());
    Activate("AddFolderAppBarButton");
    ASSERT_TRUE(WaitFor([&] { return Texts("folderNameText").size() == 1; }, 5000));
    Activate("ScanButton");
    ASSERT_TRUE(WaitFor([&] { return All(QStringLiteral("folderCheckBox")).size() == 1; }));
    Activate("DeleteButton");
    ASSERT_TRUE(WaitFor([&] { return !fs::exists(c / "empty-one"); }));
    EXPECT_TRUE(fs::exists(TrashFiles() / "empty-one"));
    EXPECT_TRUE(fs::exists(c / "keep.zip"));
    EXPECT_FALSE(DialogOpen());
}

INSTANTIATE_TEST_SUITE_P(WholeRoad, RoadTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? std::string("Dark") : std::string("Light"); });

} // namespace
} // namespace Velmora::Tests
