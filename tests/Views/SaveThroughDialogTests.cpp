// Saving and loading from the pages through the window's real file dialog, typed into as a
// user would.
#include "FileDialogTyping.h"
#include "ScanPageTest.h"

#include "Models/DuplicateResultsSnapshot.h"
#include "Platform/Pickers.h"
#include "Platform/Resources.h"
#include "Support/ScrollIntoView.h"
#include "Services/DocScanComponentService.h"
#include "Support/ScopedHome.h"
#include "Tamsel/ZlibStorage.h"
#include "Views/Navigation/PageRegistry.h"
#include "Views/Pages/ScanDuplicatesPage.h"
#include "Views/Dialogs/PickerBridge.h"

#include <QFileDialog>
#include <QTest>

#include <filesystem>

namespace Velmora::Tests {
namespace {

namespace fs = std::filesystem;

// Keeps the scripted content dialogs of ScanPageTest but lets file choices go through a real
// QFileDialog. Members are destroyed in reverse order, so the home override ends before the
// directory it points into goes.
class SaveThroughDialogTest : public ScanPageTest {
protected:
    void SetUp() override {
        ScanPageTest::SetUp();
        Views::RegisterPages();
        // Must be in place before a dialog opens: the tests type bare file names and look for the
        // files in this directory.
        home_ = std::make_unique<ScopedHome>(homeDir_.Path());
        // The window's dialogs instead of the scripted picker host.
        bridge_ = std::make_unique<Views::PickerBridge>();
    }
    void TearDown() override {
        // Undone in the reverse order of SetUp, while the base class's services still stand.
        bridge_.reset();
        ScanPageTest::TearDown();
    }
    // Waits for the file dialog, types the text into its name field and presses Return.
    void TypeIntoDialog(PageHarness& harness, const QString& text) {
        auto* dialog = WaitForFileDialog(*bridge_, [&] { harness.Pump(); });
        ASSERT_NE(dialog, nullptr);
        TypeAndReturn(dialog, text);
        // The dialog closes through the event loop, so the harness is pumped until the bridge
        // reports none open. The pump after it lets the page go on with the typed path before the
        // caller checks anything.
        ASSERT_TRUE(QTest::qWaitFor([&] {
            harness.Pump();
            return bridge_->OpenDialog() == nullptr;
        }));
        harness.Pump();
    }
    // The duplicate page of documents in a window wide enough for the whole command bar.
    static void OpenDocumentsPage(PageHarness& harness) {
        // A failed ASSERT leaves only this helper and not the test, so callers check
        // HasFatalFailure() before using the page.
        ASSERT_TRUE(harness.Navigate("ScanDuplicatesPage",
                                     std::any(std::shared_ptr<Interfaces::IScanComponentService>(
                                         std::make_shared<Services::DocScanComponentService>()))));
        harness.Window()->resize(1000, 700);
        harness.Pump();
    }
    void Press(PageHarness& harness, const char* name) {
        auto* item = harness.Find(QString::fromLatin1(name));
        ASSERT_NE(item, nullptr) << name;
        ScrollIntoView(item);
        harness.Pump();
        harness.Click(item);
    }

    TempDir homeDir_;
    std::unique_ptr<ScopedHome> home_;
    std::unique_ptr<Views::PickerBridge> bridge_;
};

TEST_F(SaveThroughDialogTest, ResultsLoadedAndSavedThroughTheDialogWriteTheTypedFile) {
    Models::DuplicateResultsSnapshot saved;
    // Item 0 is the header of set 1, without name or path; items 1 and 2 are its files n1.txt and
    // n2.txt of 10 bytes each, of which only n2.txt is checked.
    for (int i = 0; i < 3; ++i) {
        Models::DuplicateResultItem item;
        item.DuplicateSetCount = i == 0 ? 1 : 0;
        item.IsDuplicateSetCompleted = i == 0;
        if (i > 0) {
            item.Name = "n" + std::to_string(i) + ".txt";
            item.Path = P("docs/" + *item.Name);
            item.FileSize = 10;
            item.FileChecked = i == 2;
        }
        saved.Items.push_back(item);
    }
    const auto earlier = homeDir_.Path() / "earlier.JQFR";
    Await(Tamsel::ZlibStorage::SaveAsync(earlier.string(), saved));

    PageHarness harness;
    OpenDocumentsPage(harness);
    if (HasFatalFailure()) return;
    Press(harness, "LoadResultsAppBarButton");
    TypeIntoDialog(harness, QString::fromStdString(earlier.string()));
    auto* page = qobject_cast<Views::ScanDuplicatesPage*>(harness.RootFrame()->currentPage());
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->ViewModel()->FileContentModels()->size(), 3u);
    // Its rows name no folder of the last scan: that is told once, then it can still be saved.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        harness.Pump();
        return dialogs_->HasOpenDialog();
    })) << "no notice that the loaded rows cannot be acted on";
    dialogs_->Answer(Platform::ContentDialogResult::Primary);
    harness.Pump();
    // Forgets the notice about the loaded rows, so that the emptiness check at the end sees only
    // what saving shows.
    dialogs_->Shown.clear();

    Press(harness, "SaveResultsAppBarButton");
    TypeIntoDialog(harness, QStringLiteral("kept for later"));
    // The typed name had neither folder nor extension: the file is expected in the home directory
    // with .JQFR added.
    const auto written = homeDir_.Path() / "kept for later.JQFR";
    ASSERT_TRUE(fs::exists(written));
    const auto reread = Await(Tamsel::ZlibStorage::LoadAsync<Models::DuplicateResultsSnapshot>(written.string()));
    ASSERT_TRUE(reread.has_value());
    // The rows went from file to page and back to a new file, so equality covers loading and
    // saving together.
    EXPECT_EQ(*reread, saved);
    EXPECT_TRUE(dialogs_->Shown.empty()); // no failure to tell
}

TEST_F(SaveThroughDialogTest, SavingAndLoadingWaitForARunningScan) {
    PageHarness harness;
    OpenDocumentsPage(harness);
    if (HasFatalFailure()) return;
    auto* page = qobject_cast<Views::ScanDuplicatesPage*>(harness.RootFrame()->currentPage());
    ASSERT_NE(page, nullptr);
    auto vm = page->ViewModel();
    // Yields the save button's state first, then the load button's, after a pump has let the view
    // model's last change reach them.
    const auto enabled = [&] {
        harness.Pump();
        return std::pair{harness.Find(QStringLiteral("SaveResultsAppBarButton"))->isEnabled(),
                         harness.Find(QStringLiteral("LoadResultsAppBarButton"))->isEnabled()};
    };
    EXPECT_EQ(enabled(), std::pair(true, true)); // choosing folders
    // The phases of a scan as the view model shows them: set-up, file pass, filling the list.
    vm->SetIsFolderViewEnabled(false);
    vm->SetIsAnalyzing(true);
    EXPECT_EQ(enabled(), std::pair(false, false));
    // The gap between two phases: nothing is being analyzed, yet the folder list is not collapsed,
    // so no results show. IsAnalyzing alone therefore cannot decide whether the buttons are
    // enabled.
    vm->SetIsAnalyzing(false);
    EXPECT_EQ(enabled(), std::pair(false, false));
    vm->SetFolderListVisibility(Platform::Visibility::Collapsed);
    vm->SetIsAnalyzing(true);
    EXPECT_EQ(enabled(), std::pair(false, false));
    vm->SetIsAnalyzing(false); // results
    EXPECT_EQ(enabled(), std::pair(true, true));
}

TEST_F(SaveThroughDialogTest, ASettingsBackupThroughTheDialogWritesTheTypedFile) {
    PageHarness harness;
    ASSERT_TRUE(harness.Navigate("SettingsPage"));
    harness.Window()->resize(1000, 700);
    harness.Pump();
    // Queued before the press, since the notice that follows the save needs an answer without the
    // test stepping in.
    dialogs_->Enqueue(Platform::ContentDialogResult::Primary);
    Press(harness, "BackupButton");
    TypeIntoDialog(harness, QStringLiteral("mine"));
    const auto written = homeDir_.Path() / "mine.JQP";
    ASSERT_TRUE(fs::exists(written));
    // The backup can be searched as plain text; finding one quoted settings key shows that
    // settings were written and not just an empty file.
    EXPECT_NE(ReadFile(written).find("\"ScanAlgorithmType\""), std::string::npos);
    ASSERT_EQ(dialogs_->Shown.size(), 1u);
    EXPECT_EQ(dialogs_->Shown[0].Content, Platform::Resources::GetString("BackedUpSettingsText"));
}

} // namespace
} // namespace Velmora::Tests
