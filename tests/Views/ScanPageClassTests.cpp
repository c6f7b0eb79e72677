// The two scan pages' own code without a window: the kind table, the view-model take-over,
// drops, the size total and the messenger's requests.
#include "ScanPageTest.h"

#include "Platform/Preferences.h"
#include "Services/AllFileTypeScanService.h"
#include "Services/ArchiveScanComponentService.h"
#include "Services/AudioScanComponentService.h"
#include "Services/CustomTypeScanComponentService.h"
#include "Services/DocScanComponentService.h"
#include "Services/ImageScanComponentService.h"
#include "Services/UserLibraryScanComponentService.h"
#include "Services/VideoScanComponentService.h"
#include "Shared/CoreAppSettings.h"
#include "Views/Pages/DroppedFolders.h"
#include "Views/Pages/EmptyFolderScanPage.h"
#include "Views/Pages/ScanDuplicatesPage.h"

#include <QSignalSpy>

#include <cstdlib>
#include <functional>

namespace Velmora::Tests {
namespace {

using DataModel::Model::SettingsModel;
using Interfaces::IScanComponentService;
using Platform::ContentDialogResult;
using ScanType = SettingsModel::ScanType;
using Views::EmptyFolderScanPage;
using Views::ScanDuplicatesPage;

// Converts to a pointer to the interface. std::any keeps the exact type it was given, so a
// shared_ptr to a concrete service would not be found by a cast to the interface's shared_ptr.
std::shared_ptr<IScanComponentService> Kind(std::shared_ptr<IScanComponentService> component) { return component; }

// Calls the pages' handlers directly, where a window would otherwise raise them, and uses Run() to
// let the work they start go on before anything is checked.
class ScanPageClassTest : public ScanPageTest {
protected:
    // A page opened the way the frame opens it.
    std::unique_ptr<ScanDuplicatesPage> Open(std::shared_ptr<IScanComponentService> kind) {
        auto page = std::make_unique<ScanDuplicatesPage>();
        // Navigation comes first: it gives the page its scan kind, which the view model must
        // receive when the data context change hands it over.
        page->OnNavigatedTo(std::any(std::move(kind)));
        page->OnDataContextChanged();
        Run();
        return page;
    }
};

TEST_F(ScanPageClassTest, EachKindStoresItsScanType) {
    // Holds factories instead of finished services, so each service is made inside the loop after
    // the stored type has been reset.
    const std::vector<std::pair<std::function<std::shared_ptr<IScanComponentService>()>, ScanType>> table = {
        {[] { return Kind(std::make_shared<Services::ImageScanComponentService>()); }, ScanType::Image},
        {[] { return Kind(std::make_shared<Services::AudioScanComponentService>()); }, ScanType::Audio},
        {[] { return Kind(std::make_shared<Services::VideoScanComponentService>()); }, ScanType::Video},
        {[] { return Kind(std::make_shared<Services::DocScanComponentService>()); }, ScanType::Doc},
        {[] { return Kind(std::make_shared<Services::ArchiveScanComponentService>()); }, ScanType::Archive},
        {[] { return Kind(std::make_shared<Services::CustomTypeScanComponentService>()); }, ScanType::Custom},
        {[] { return Kind(std::make_shared<Services::UserLibraryScanComponentService>()); }, ScanType::LocalLibrary},
        // After the image kind: the all-types kind is stored too, so grouping reads it back.
        {[] { return Kind(std::make_shared<Services::AllFileTypeScanService>()); }, ScanType::All},
    };
    for (const auto& [make, type] : table) {
        SCOPED_TRACE(static_cast<int>(type));
        auto settings = db_->JQSettings();
        // Starts from a type other than the expected one, so a value left from the previous row
        // cannot pass the check: the Image row starts from Archive, the others from Image.
        settings.ScanServiceType = type == ScanType::Image ? ScanType::Archive : ScanType::Image;
        db_->UpdateSettings(settings);
        ScanDuplicatesPage page;
        const auto kind = make();
        page.OnNavigatedTo(std::any(kind));
        EXPECT_EQ(db_->JQSettings().ScanServiceType, type);
        EXPECT_EQ(page.ScanComponentService(), kind);
    }
    // A parameter that is no component stores nothing.
    ScanDuplicatesPage page;
    // The text names a service but is not one, so the page must end up without a component.
    page.OnNavigatedTo(std::any(std::string("ImageScanComponentService")));
    EXPECT_EQ(page.ScanComponentService(), nullptr);
    // Still the value stored by the table's last row. Whoever reorders or extends the table must
    // keep the all-types kind last or change this line.
    EXPECT_EQ(db_->JQSettings().ScanServiceType, ScanType::All);
}

TEST_F(ScanPageClassTest, TheViewModelIsTakenOverOnceAndTheLibraryScannedOnce) {
    // A user library with one pair of equal pictures.
    tree_.Write("config/user-dirs.dirs", "XDG_PICTURES_DIR=\"" + P("pics") + "\"\nXDG_MUSIC_DIR=\"" + P("tunes") +
                                             "\"\nXDG_VIDEOS_DIR=\"" + P("films") + "\"\n");
    tree_.Write("pics/a.jpg", std::string(10000, 'a'));
    // The same content as a.jpg, so the two form the one set that the row counts below rely on.
    tree_.Write("pics/b.jpg", std::string(10000, 'a'));
    tree_.MakeDir("tunes");
    tree_.MakeDir("films");
    const char* previous = std::getenv("XDG_CONFIG_HOME");
    // Copied at once, because the pointer from getenv may no longer be valid after setenv.
    const std::string keep = previous ? previous : "";
    ::setenv("XDG_CONFIG_HOME", P("config").c_str(), 1);

    auto kind = Kind(std::make_shared<Services::UserLibraryScanComponentService>());
    // The whole library scan runs inside this call, so the changed environment is needed only
    // until it returns.
    auto page = Open(kind);
    // A variable that was not set before is removed again, since setting it to empty text would
    // not restore the earlier state. The old pointer is only compared with null here, not read.
    previous ? ::setenv("XDG_CONFIG_HOME", keep.c_str(), 1) : ::unsetenv("XDG_CONFIG_HOME");

    const auto vm = page->ScanDuplicatesPageVM();
    ASSERT_EQ(vm, page->ViewModel());
    EXPECT_EQ(vm->ScanComponentService, kind);
    ASSERT_NE(vm->FileContentModels(), nullptr);
    EXPECT_EQ(vm->FileContentModels()->size(), 3u) << "one set header and two files";
    // The baseline for the second half: a repeated scan would add further state messages, even if
    // it ended with the same rows.
    const auto messages = states_->States.size();

    // Later changes of the data context neither replace the view model nor scan again.
    auto other = ViewModels::ScanDuplicatesPageVM::Create();
    page->ScanDuplicatesPage_DataContextChanged(other);
    page->OnDataContextChanged();
    Run();
    EXPECT_EQ(page->ScanDuplicatesPageVM(), vm);
    // The rejected view model was not given the page's component either, so nothing of it was
    // taken over.
    EXPECT_EQ(other->ScanComponentService, nullptr);
    EXPECT_EQ(states_->States.size(), messages);
    EXPECT_EQ(vm->FileContentModels()->size(), 3u);
    EXPECT_TRUE(unhandled_.empty());
}

TEST_F(ScanPageClassTest, DroppedFoldersAreAddedInNameOrderOneAfterAnother) {
    // By the folders' names, not their paths.
    tree_.MakeDir("1/b");
    tree_.MakeDir("2/a");
    tree_.Write("c.txt", "c");
    auto page = Open(Kind(std::make_shared<Services::ImageScanComponentService>()));
    auto& vm = *page->ScanDuplicatesPageVM();
    // The file in the middle is passed over without stopping the folder after it.
    page->folders_grid_Drop({P("1/b"), P("c.txt"), P("2/a")});
    Run();
    EXPECT_EQ(FolderNames(vm), (std::vector<std::string>{"a", "b"}));
    // A folder that is already listed is not added a second time.
    page->folders_grid_Drop({P("2/a")});
    Run();
    EXPECT_EQ(FolderNames(vm), (std::vector<std::string>{"a", "b"}));

    // Two excluded folders dropped together: the second notice opens once the first is closed.
    for (const char* name : {"x1", "x2"}) {
        tree_.MakeDir(name);
        DataModel::Model::ExcludeFolderModel excluded;
        excluded.ExcludeFolderPath = P(name);
        db_->AddExcludedFolder(excluded);
    }
    // A fresh page with an empty folder list, so the check at the end shows that neither excluded
    // folder got in.
    auto second = Open(Kind(std::make_shared<Services::ImageScanComponentService>()));
    second->folders_grid_Drop({P("x2"), P("x1")});
    Run();
    // Both folders were dropped, but only one notice may be open; the other waits for the answer
    // below.
    ASSERT_EQ(dialogs_->Shown.size(), 1u);
    EXPECT_TRUE(dialogs_->Answer(ContentDialogResult::Primary));
    Run();
    EXPECT_EQ(dialogs_->Shown.size(), 2u);
    EXPECT_TRUE(dialogs_->Answer(ContentDialogResult::Primary));
    Run();
    EXPECT_TRUE(FolderNames(*second->ScanDuplicatesPageVM()).empty());
    EXPECT_TRUE(unhandled_.empty()) << "no notice failed for another one being open";

    // What a drop area hands over: file:// addresses (others are no storage items) or paths.
    const QVariantList dropped{QUrl::fromLocalFile(QString::fromStdString(P("x1"))), QUrl(QStringLiteral("https://example.org/a")),
                               QString::fromStdString(P("b"))};
    // The web address is left out while the order of the rest is kept. No folder b exists directly
    // in the tree, so this step does not check that a path exists.
    EXPECT_EQ(Views::DroppedPaths(dropped), (std::vector<std::string>{P("x1"), P("b")}));
}

TEST_F(ScanPageClassTest, TheEmptyFolderPageAddsDroppedFoldersAlsoWhileResultsShow) {
    // The inner folder is empty, which gives the scan below something to find.
    tree_.MakeDir("two/inner");
    tree_.MakeDir("one");
    tree_.Write("file.txt", "f");
    EmptyFolderScanPage page;
    // This page is opened without a scan kind, so an empty parameter is enough.
    page.OnNavigatedTo({});
    page.OnDataContextChanged();
    ASSERT_EQ(page.EmptyFolderScanPageVM(), page.ViewModel());
    // Any other data context leaves the view model as it was.
    page.EmptyFolderScanPage_DataContextChanged(ViewModels::ScanDuplicatesPageVM::Create());
    ASSERT_EQ(page.EmptyFolderScanPageVM(), page.ViewModel());

    auto& vm = *page.EmptyFolderScanPageVM();
    page.folders_grid_Drop({P("two"), P("file.txt"), P("one")});
    Run();
    EXPECT_EQ(FolderNames(vm), (std::vector<std::string>{"one", "two"}));
    page.folders_grid_Drop({P("one")});
    Run();
    EXPECT_EQ(FolderNames(vm), (std::vector<std::string>{"one", "two"}));

    vm.ScanFoldersCommand->Execute({});
    Run();
    // Makes sure that results are showing, as otherwise the next drop would only repeat the case
    // above.
    ASSERT_EQ(vm.FolderListVisibility(), Platform::Visibility::Collapsed);
    tree_.MakeDir("three");
    page.folders_grid_Drop({P("three")});
    Run();
    // Names are sorted within one drop only: three comes after two because it was dropped later,
    // though it would sort before it.
    EXPECT_EQ(FolderNames(vm), (std::vector<std::string>{"one", "two", "three"}));
}

TEST_F(ScanPageClassTest, AToggleChangesTheTotalByItsSizeAndNeverBelowNothing) {
    tree_.Write("A/one.jpg", std::string(9000, 'p'));
    tree_.Write("A/two.jpg", std::string(9000, 'p'));
    tree_.Write("A/three.jpg", std::string(9000, 'p'));
    auto page = Open(Kind(std::make_shared<Services::ImageScanComponentService>()));
    auto& vm = *page->ScanDuplicatesPageVM();
    // Adds the folder through the view model, so no picker has to be scripted.
    Await(vm.ProcessFolder(Await(Platform::Storage::StorageFolder::GetFolderFromPathAsync(P("A")))));
    vm.ScanFoldersCommand->Execute({});
    Run();
    // One header in row 0 and three files in rows 1 to 3.
    ASSERT_EQ(vm.FileContentModels()->size(), 4u);
    // Automatic selection checks all but the first file of the set.
    const auto total = vm.TotalDuplicatesSize();
    // Two of the three files are checked, 2 x 9000 bytes; row 1 is the one left unchecked.
    ASSERT_EQ(total, 18000u);
    // Looks the row up again on each call, so the checks read the list as it is at that moment.
    auto row = [&](int i) { return vm.FileContentModels()->Items()[static_cast<std::size_t>(i)]; };
    ASSERT_FALSE(row(1)->FileChecked());

    page->fileCheckToggled(1, true);
    EXPECT_TRUE(row(1)->FileChecked());
    // 18000 + 9000 = 27000; the uncheck that follows takes it back to 18000.
    EXPECT_EQ(vm.TotalDuplicatesSize(), total + 9000);
    page->fileCheckToggled(1, false);
    EXPECT_EQ(vm.TotalDuplicatesSize(), total);
    // A report of the state the row has already changes nothing; a header has no check box.
    page->fileCheckToggled(1, false);
    page->fileCheckToggled(0, true);
    // Reaches the header through the other entry, which takes the row itself instead of its index.
    page->CheckBox_Checked(std::any(row(0)));
    EXPECT_EQ(vm.TotalDuplicatesSize(), total);
    EXPECT_FALSE(row(0)->FileChecked());

    // The total is unsigned: unchecking more than it holds leaves nothing, not a huge number.
    vm.SetTotalDuplicatesSize(1000);
    // Row 2 is checked and holds 9000 bytes, more than the 1000 left in the total, so the result
    // stops at 0.
    page->fileCheckToggled(2, false);
    EXPECT_EQ(vm.TotalDuplicatesSize(), 0u);
    // The same limit through the handler that takes the row, now starting from a total of 0.
    page->CheckBox_Unchecked(std::any(row(3)));
    EXPECT_EQ(vm.TotalDuplicatesSize(), 0u);
}

TEST_F(ScanPageClassTest, TheMessengerOpensTheTipAndHidesTheMenu) {
    auto page = Open(Kind(std::make_shared<Services::ImageScanComponentService>()));
    // Both spies must listen before the first message is sent, since they count only signals
    // emitted after they were made.
    QSignalSpy tip(page.get(), &ScanDuplicatesPage::addFolderTipRequested);
    QSignalSpy menu(page.get(), &ScanDuplicatesPage::selectionMenuHideRequested);
    using Type = Shared::AppMessenger::MessageType;
    auto& messenger = Platform::WeakReferenceMessenger::Default();

    // Set to completed first, so the tip request below is tested in the state where a guide would
    // no longer show.
    Shared::CoreAppSettings::SetIsGuideShown(true);
    messenger.Send(Shared::AppMessenger(true));
    messenger.Send(Shared::AppMessenger(false));
    EXPECT_EQ(tip.count() + menu.count(), 0) << "scan-state messages ask for nothing";
    // The tip opens even after the guide was completed; the menu hides even when closed.
    messenger.Send(Shared::AppMessenger(Type::AddFolderTeachingTip, true));
    EXPECT_EQ(tip.count(), 1);
    messenger.Send(Shared::AppMessenger(Type::CloseSelectionMenuFlyout));
    EXPECT_EQ(menu.count(), 1);
    // The same message type with false is no request to open, so the count stays at 1.
    messenger.Send(Shared::AppMessenger(Type::AddFolderTeachingTip, false));
    EXPECT_EQ(tip.count(), 1);

    // Cleared so that the flag read below can only have been set by closing the tip.
    Shared::CoreAppSettings::SetIsGuideShown(false);
    page->addFolderTipClosed();
    EXPECT_TRUE(Shared::CoreAppSettings::IsGuideShown());

    // A page that is gone receives nothing more.
    page.reset();
    messenger.Send(Shared::AppMessenger(Type::CloseSelectionMenuFlyout));
    EXPECT_TRUE(unhandled_.empty());
}

} // namespace
} // namespace Velmora::Tests
