#include "PageHarness.h"
#include "ProgramPagesTest.h"
#include "Support/TestSupport.h"
#include "ViewModels/StoreAndDialogServices.h"
#include "Interfaces/IScanComponentService.h"
#include "Models/FileContentModelToDisplay.h"
#include "Models/FolderContentModelToDisplay.h"
#include "Models/FolderModel.h"
#include "Services/AllFileTypeScanService.h"
#include "Services/ArchiveScanComponentService.h"
#include "Services/AudioScanComponentService.h"
#include "Services/CustomTypeScanComponentService.h"
#include "Services/DocScanComponentService.h"
#include "Services/ImageScanComponentService.h"
#include "Services/UserLibraryScanComponentService.h"
#include "Services/VideoScanComponentService.h"
#include "Shared/CoreAppSettings.h"
#include "ViewModels/EmptyFolderScanPageVM.h"
#include "ViewModels/ScanDuplicatesPageVM.h"
#include "Views/Navigation/PageRegistry.h"
#include "Views/Pages/EmptyFolderScanPage.h"
#include "Views/Pages/MainPage.h"
#include "Views/Pages/ScanDuplicatesPage.h"

#include <QUrl>

#include <gtest/gtest.h>

#include <cstdlib>
#include <typeindex>

namespace Velmora::Tests {
namespace {

using Shared::AppMessenger;
using Views::MainPage;

// What a stand-in page received on arrival: the scan component, if any.
struct Arrival {
    std::string Page;
    std::shared_ptr<Interfaces::IScanComponentService> Component;
};
std::vector<Arrival> g_arrivals;

// The name is a template argument so that each page gets a type of its own to register. It must be
// an array with static storage, such as those below, and not a string literal.
template <const char* Name>
class StandInPage : public Views::Page {
public:
    void OnNavigatedTo(const std::any& parameter) override {
        // The pointer form of any_cast gives null for an empty parameter or another type instead
        // of throwing. The match is exact: a shared pointer to a concrete service would count as
        // no component.
        const auto* component = std::any_cast<std::shared_ptr<Interfaces::IScanComponentService>>(&parameter);
        g_arrivals.push_back({Name, component ? *component : nullptr});
    }
};
constexpr char kScan[] = "ScanDuplicatesPage", kEmpty[] = "EmptyFolderScanPage", kSupport[] = "SupportPage",
               kAbout[] = "AboutPage", kMore[] = "MorePage", kSettings[] = "SettingsPage";

// Records the tip requests sent through the messenger.
class TipLog : public Platform::IRecipient<AppMessenger> {
public:
    // Every AppMessenger message is logged, scan state ones included, so a log of exactly one
    // entry also proves that nothing else was sent.
    void Receive(const AppMessenger& m) override { Tips.push_back(m.ShowAddFolderTip); }
    std::vector<bool> Tips;
};

// The main page in a window, with stand-ins for the pages its entries lead to, so each
// arrival records its navigation parameter.
class MainPageTest : public PageServicesTest {
protected:
    void SetUp() override {
        PageServicesTest::SetUp();
        PageHarness::Application();
        ::unsetenv("VELMORA_JQ_TUTORIAL_LINK");
        g_arrivals.clear();
        Views::RegisterPages();
        const auto markup = QUrl::fromLocalFile(QString::fromStdString(
            tree_.Write("StandIn.qml", "import QtQuick\nItem { required property QtObject page }\n").string()));
        Views::PageRegistry::Register<StandInPage<kScan>>(kScan, markup);
        Views::PageRegistry::Register<StandInPage<kEmpty>>(kEmpty, markup);
        Views::PageRegistry::Register<StandInPage<kSupport>>(kSupport, markup);
        Views::PageRegistry::Register<StandInPage<kAbout>>(kAbout, markup);
        Views::PageRegistry::Register<StandInPage<kMore>>(kMore, markup);
        Views::PageRegistry::Register<StandInPage<kSettings>>(kSettings, markup);
        // The fixture holds the recipient itself, so it lives for the whole test whether or not
        // the messenger keeps it alive.
        tips_ = std::make_shared<TipLog>();
        Platform::WeakReferenceMessenger::Default().Register<AppMessenger>(tips_);
    }
    void TearDown() override {
        ::unsetenv("VELMORA_JQ_TUTORIAL_LINK");
        // Brings the program's own pages back, as later tests in the same process, such as those
        // with the real pages below, look them up by the same names.
        Views::RegisterPages();
        PageServicesTest::TearDown();
    }
    MainPage* OpenMainPage(PageHarness& harness) {
        // An expectation and not an assertion, since a fatal assertion cannot leave a function
        // that returns a value. A wrong page gives null, which the callers assert on.
        EXPECT_TRUE(harness.Navigate("MainPage"));
        return qobject_cast<MainPage*>(harness.RootFrame()->currentPage());
    }
    Views::Frame* Content(MainPage* page) { return page->contentFrame(); }

    std::shared_ptr<TipLog> tips_;
};

TEST_F(MainPageTest, EachEntryShowsItsPageWithANewComponentAndLogsItsLine) {
    PageHarness harness;
    auto* page = OpenMainPage(harness);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(LogLinesWith("MainPageLoaded").size(), 1u);
    // The first entry is selected on arrival and shown.
    EXPECT_EQ(page->selectedIndex(), 0);
    EXPECT_EQ(page->LastSelectedItem(), 0);
    // Opening the main page alone brings exactly one arrival, before any entry has been chosen.
    ASSERT_EQ(g_arrivals.size(), 1u);
    EXPECT_EQ(Content(page)->currentPageType(), "ScanDuplicatesPage");

    struct Case {
        int index;
        const char* page;
        std::type_index component;
        const char* line;
    };
    // Marks the entries whose page must arrive without a scan component; no object can have the
    // type void.
    const std::type_index none = typeid(void);
    // The menu entries run from 0 to 11, while settings stands apart at 99. All the scan entries
    // lead to the same page and differ only in the component passed along.
    const Case cases[] = {
        {0, kScan, typeid(Services::ImageScanComponentService), "Image scan option selected"},
        {1, kScan, typeid(Services::AudioScanComponentService), "Audio scan option selected"},
        {2, kScan, typeid(Services::VideoScanComponentService), "Video scan option selected"},
        {3, kScan, typeid(Services::DocScanComponentService), "Doc scan option selected"},
        {4, kScan, typeid(Services::ArchiveScanComponentService), "Archive scan option selected"},
        {5, kScan, typeid(Services::AllFileTypeScanService), "All types scan option selected"},
        {6, kScan, typeid(Services::CustomTypeScanComponentService), "Custom files scan option selected"},
        {7, kScan, typeid(Services::UserLibraryScanComponentService), "User library scan option selected"},
        {8, kEmpty, none, "Empty folder scan option selected"},
        {9, kSupport, none, "Support option selected"},
        {10, kAbout, none, "About option selected"},
        {11, kMore, none, "More option selected"},
        {99, kSettings, none, "Settings option selected"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        g_arrivals.clear();
        // Compared with the count beforehand, as index 0 was already shown on arrival and its line
        // may be in the log.
        const auto before = LogLinesWith(c.line).size();
        // The first case asks for index 0, which is already selected, and still expects an
        // arrival: the direct call does not skip the entry shown.
        Await(page->NavigateToSelectedPage(c.index));
        harness.Pump();
        ASSERT_EQ(g_arrivals.size(), 1u);
        EXPECT_EQ(g_arrivals[0].Page, c.page);
        EXPECT_EQ(Content(page)->currentPageType(), c.page);
        if (c.component == none) EXPECT_EQ(g_arrivals[0].Component, nullptr);
        else {
            ASSERT_NE(g_arrivals[0].Component, nullptr);
            // typeid on the dereferenced pointer gives the concrete service behind the interface
            // and not the interface itself.
            EXPECT_EQ(std::type_index(typeid(*g_arrivals[0].Component)), c.component);
        }
        EXPECT_EQ(LogLinesWith(c.line).size(), before + 1);
    }

    // The same kind again: a new page and a new component.
    Await(page->NavigateToSelectedPage(5));
    // A QPointer turns null when its object is deleted, which shows that the old page is destroyed
    // and not just hidden.
    QPointer<Views::Page> first = Content(page)->currentPage();
    // Holding the first component keeps its address taken, so a different pointer below really
    // means a new object.
    auto firstComponent = g_arrivals.back().Component;
    Await(page->NavigateToSelectedPage(5));
    // Gives the old page the chance to be destroyed before the pointer is checked.
    harness.Pump();
    EXPECT_TRUE(first.isNull());
    EXPECT_NE(g_arrivals.back().Component, firstComponent);

    // Any other index shows nothing new and logs nothing.
    for (int index : {-1, 12, 98, 100}) {
        // The values lie at the edges: one below the first entry, one past the last at 11, and the
        // neighbours of 99 on both sides.
        SCOPED_TRACE(index);
        const auto shown = Content(page)->currentPage();
        // The whole log is counted here and not one line, so a message of any wording would be
        // noticed.
        const auto lines = LogLines().size();
        g_arrivals.clear();
        Await(page->NavigateToSelectedPage(index));
        harness.Pump();
        EXPECT_TRUE(g_arrivals.empty());
        EXPECT_EQ(Content(page)->currentPage(), shown);
        EXPECT_EQ(LogLines().size(), lines);
    }
    EXPECT_TRUE(unhandled_.empty());
}

TEST_F(MainPageTest, ClickingEntriesSwapsThePageAndTheShownEntryDoesNothing) {
    // With the guide marked as shown the tip stays closed while the entries are clicked.
    Shared::CoreAppSettings::SetIsGuideShown(true);
    PageHarness harness;
    auto* page = OpenMainPage(harness);
    ASSERT_NE(page, nullptr);
    // The page starts at index 0, so About comes first and every click is a real change. The first
    // entry comes last, which makes it the shown entry for the second half of the test.
    for (auto [name, type, index] : {std::tuple{"AboutMenuItem", kAbout, 10}, std::tuple{"SettingsMenuItem", kSettings, 99},
                                     std::tuple{"EmptyFoldersMenuItem", kEmpty, 8}, std::tuple{"firstMenuItem", kScan, 0}}) {
        SCOPED_TRACE(name);
        harness.Click(harness.Find(QString::fromLatin1(name)));
        EXPECT_EQ(Content(page)->currentPageType(), type);
        EXPECT_EQ(page->selectedIndex(), index);
        EXPECT_EQ(page->LastSelectedItem(), index);
    }
    // The shown entry again: no navigation, but the tip's state is still set.
    QPointer<Views::Page> shown = Content(page)->currentPage();
    g_arrivals.clear();
    // Changed between the clicks, so an open tip afterwards can only come from the click on the
    // entry already shown.
    Shared::CoreAppSettings::SetIsGuideShown(false);
    harness.Click(harness.Find("firstMenuItem"));
    EXPECT_TRUE(g_arrivals.empty());
    EXPECT_EQ(Content(page)->currentPage(), shown.data());
    EXPECT_TRUE(page->tipOpen());
    harness.Grab("MainPage");
    // A second main page in the dark theme, opened only for its picture.
    PageHarness dark(true);
    ASSERT_NE(OpenMainPage(dark), nullptr);
    dark.Grab("MainPage");
    EXPECT_TRUE(unhandled_.empty());
}

TEST_F(MainPageTest, OnlyScanStateMessagesMoveThePane) {
    PageHarness harness;
    auto* page = OpenMainPage(harness);
    ASSERT_NE(page, nullptr);
    auto* pane = harness.Find("MasterNavigationView");
    ASSERT_NE(pane, nullptr);
    auto& messenger = Platform::WeakReferenceMessenger::Default();
    struct Case {
        AppMessenger message;
        bool enabled;
    };
    // The cases form one sequence, each sent on the state left by the one before. The same menu
    // message therefore appears twice: it leaves the pane disabled during a scan and enabled after
    // it.
    for (const auto& c : {Case{AppMessenger(true), false}, Case{AppMessenger(false), true}, Case{AppMessenger(true), false},
                          // A tip or menu request while a scan runs keeps the pane disabled.
                          Case{AppMessenger(AppMessenger::MessageType::AddFolderTeachingTip, true), false},
                          Case{AppMessenger(AppMessenger::MessageType::CloseSelectionMenuFlyout), false},
                          Case{AppMessenger(false), true},
                          Case{AppMessenger(AppMessenger::MessageType::CloseSelectionMenuFlyout), true}}) {
        messenger.Send(c.message);
        harness.Pump();
        EXPECT_EQ(page->navigationEnabled(), c.enabled);
        // Both are checked: the page's own property and the item on screen that should follow it.
        EXPECT_EQ(pane->isEnabled(), c.enabled);
    }
    // While disabled, a click on an entry does not reach the page.
    messenger.Send(AppMessenger(true));
    harness.Pump();
    harness.Click(harness.Find("AboutMenuItem"));
    // The scan page shown on arrival is still there, so the click changed nothing.
    EXPECT_EQ(Content(page)->currentPageType(), kScan);
}

TEST_F(MainPageTest, ClosingTheFirstRunTipOpensAConfiguredGuideAndAlwaysAsksForTheNextTip) {
    // No link, a text that is no address and a usable address. The empty one must come first: it
    // leaves the variable unset, and nothing inside the loop unsets it again after a later value.
    for (const char* link : {"", "not an address", "https://guide.example/first-scan"}) {
        SCOPED_TRACE(link);
        if (*link) ::setenv("VELMORA_JQ_TUTORIAL_LINK", link, 1);
        launcher_->Requests.clear();
        tips_->Tips.clear();
        // Set again on each pass, because the previous one ends with the guide marked as shown and
        // the tip would not open.
        Shared::CoreAppSettings::SetIsGuideShown(false);
        PageHarness harness;
        auto* page = OpenMainPage(harness);
        ASSERT_NE(page, nullptr);
        EXPECT_TRUE(page->tipOpen());
        auto* close = harness.Find("teachingTipCloseButton");
        ASSERT_NE(close, nullptr);
        harness.Click(close);
        EXPECT_FALSE(page->tipOpen());
        // True only when the text begins with "https:", so of the three links just the last one
        // expects a launch.
        const bool configured = std::string(link).rfind("https:", 0) == 0;
        ASSERT_EQ(launcher_->Requests.size(), configured ? 1u : 0u);
        if (configured) {
            EXPECT_EQ(launcher_->Requests[0].Kind, "uri");
            EXPECT_EQ(launcher_->Requests[0].Target, link);
        }
        // Exactly one request with the value true, with or without a link, so the next tip does
        // not depend on the guide being configured.
        EXPECT_EQ(tips_->Tips, std::vector<bool>{true});
        // The tip returns at each selection change until the guide has been shown.
        harness.Click(harness.Find("AboutMenuItem"));
        EXPECT_TRUE(page->tipOpen());
        Shared::CoreAppSettings::SetIsGuideShown(true);
        harness.Click(harness.Find("MoreMenuItem"));
        // The tip was open a moment ago, so this selection change must close it and not merely
        // leave it closed.
        EXPECT_FALSE(page->tipOpen());
    }
    EXPECT_TRUE(unhandled_.empty());
}

TEST_F(MainPageTest, ResultsOrChosenFoldersAreWhatLeavingWouldLose) {
    auto folder = std::make_shared<Models::FolderModel>();
    folder->FolderPath = tree_.Str();
    {
        auto vm = ViewModels::ScanDuplicatesPageVM::Create();
        EXPECT_FALSE(MainPage::HoldsScanResults(*vm));
        // A chosen folder is enough by itself, before any scan has given a result.
        vm->FolderList()->Add(folder);
        EXPECT_TRUE(MainPage::HoldsScanResults(*vm));
        vm->FolderList()->Clear();
        // The folders are cleared first so that only the rows can count, and an empty row list is
        // no result.
        vm->SetFileContentModels(std::make_shared<Shared::FileRowList>());
        EXPECT_FALSE(MainPage::HoldsScanResults(*vm));
        vm->FileContentModels()->Add(std::make_shared<Models::FileContentModelToDisplay>());
        EXPECT_TRUE(MainPage::HoldsScanResults(*vm)) << "a header row counts";
        // Both lists may be null as well, and that must read as nothing to lose.
        vm->SetFileContentModels(nullptr);
        vm->SetFolderList(nullptr);
        EXPECT_FALSE(MainPage::HoldsScanResults(*vm));
    }
    {
        auto vm = ViewModels::EmptyFolderScanPageVM::Create();
        EXPECT_FALSE(MainPage::HoldsScanResults(*vm));
        // The same steps as above for the empty-folder view model, which has its own overload and
        // its own kind of rows.
        vm->FolderList()->Add(folder);
        EXPECT_TRUE(MainPage::HoldsScanResults(*vm));
        vm->FolderList()->Clear();
        vm->SetFolderContentModels(std::make_shared<Shared::FolderRowList>());
        EXPECT_FALSE(MainPage::HoldsScanResults(*vm));
        vm->FolderContentModels()->Add(std::make_shared<Models::FolderContentModelToDisplay>());
        EXPECT_TRUE(MainPage::HoldsScanResults(*vm));
        // Results shown whose folders were all deleted: only headers would be left, if any.
        vm->FolderList()->Add(folder);
        vm->SetFolderContentModels(std::make_shared<Shared::FolderRowList>());
        // The folder is still in the list, and above it counted. With an empty result list set and
        // the folder list collapsed it no longer does.
        vm->SetFolderListVisibility(Platform::Visibility::Collapsed);
        EXPECT_FALSE(MainPage::HoldsScanResults(*vm));
    }
    Run();
}

// The main page over the program's own pages.
class MainPageWithPagesTest : public ProgramPagesTest {
protected:
    // Any existing directory will do, as these tests only need a folder in the list and start no
    // scan.
    static std::shared_ptr<Models::FolderModel> Folder(const TempDir& dir) {
        auto folder = std::make_shared<Models::FolderModel>();
        folder->FolderPath = dir.Str();
        return folder;
    }
};

TEST_F(MainPageWithPagesTest, OnlyAScanPageWithResultsOrChosenFoldersHasSomethingToLose) {
    PageHarness harness;
    ASSERT_TRUE(harness.Navigate("MainPage"));
    auto* page = qobject_cast<MainPage*>(harness.RootFrame()->currentPage());
    ASSERT_NE(page, nullptr);
    auto* content = page->contentFrame();

    auto* scan = qobject_cast<Views::ScanDuplicatesPage*>(content->currentPage());
    ASSERT_NE(scan, nullptr);
    EXPECT_FALSE(page->HasScanResultsToLose()) << "an empty scan page";
    scan->ViewModel()->FolderList()->Add(Folder(tree_));
    EXPECT_TRUE(page->HasScanResultsToLose()) << "a chosen folder";
    // The folder goes before the rows are added, so each of the two reasons is tested alone.
    scan->ViewModel()->FolderList()->Clear();
    scan->ViewModel()->SetFileContentModels(std::make_shared<Shared::FileRowList>());
    scan->ViewModel()->FileContentModels()->Add(std::make_shared<Models::FileContentModelToDisplay>());
    EXPECT_TRUE(page->HasScanResultsToLose()) << "result rows";
    // Leaves nothing behind on the scan page before moving on to index 8, the empty-folder page.
    scan->ViewModel()->SetFileContentModels(nullptr);

    Await(page->NavigateToSelectedPage(8));
    harness.Pump();
    auto* empty = qobject_cast<Views::EmptyFolderScanPage*>(content->currentPage());
    ASSERT_NE(empty, nullptr);
    EXPECT_FALSE(page->HasScanResultsToLose());
    empty->ViewModel()->FolderList()->Add(Folder(tree_));
    EXPECT_TRUE(page->HasScanResultsToLose()) << "an empty-folder page with a chosen folder";

    // A folder is still chosen here, yet no answer is queued for a dialog: the direct call goes
    // straight to settings, unlike a click on an entry.
    Await(page->NavigateToSelectedPage(MainPage::SettingsIndex));
    harness.Pump();
    EXPECT_EQ(content->currentPageType(), "SettingsPage");
    EXPECT_FALSE(page->HasScanResultsToLose());

    Views::Frame none;
    // A frame that has never shown a page, so there is no current page to ask.
    page->setContentFrame(&none);
    EXPECT_FALSE(page->HasScanResultsToLose()) << "no page";
    // The original frame must go back, as the local one is destroyed before the harness and its
    // main page.
    page->setContentFrame(content);
    EXPECT_TRUE(unhandled_.empty());
}

TEST_F(MainPageWithPagesTest, ADeclinedWarningKeepsThePageItsViewModelAndItsEntry) {
    PageHarness harness;
    ASSERT_TRUE(harness.Navigate("MainPage"));
    auto* page = qobject_cast<MainPage*>(harness.RootFrame()->currentPage());
    ASSERT_NE(page, nullptr);
    // Leaves an empty scan page, so no question comes up. The entry at index 5 is the one the
    // refusals below must keep.
    harness.Click(harness.Find("AllTypesMenuItem"));
    QPointer<Views::Page> shown = page->contentFrame()->currentPage();
    auto* scan = qobject_cast<Views::ScanDuplicatesPage*>(shown.data());
    ASSERT_NE(scan, nullptr);
    // Kept for comparison: the same view model must survive a refusal, and another one must appear
    // after a real change of page.
    const auto vm = scan->ViewModel();
    vm->FolderList()->Add(Folder(tree_));

    // The second button and closing the dialog without a choice both mean staying.
    for (auto answer : {Platform::ContentDialogResult::Secondary, Platform::ContentDialogResult::None}) {
        const auto asked = dialogs_->Shown.size();
        // Queued before the click, because the question is asked and answered while the click is
        // handled.
        dialogs_->Enqueue(answer);
        harness.Click(harness.Find("AboutMenuItem"));
        EXPECT_EQ(dialogs_->Shown.size(), asked + 1);
        EXPECT_EQ(page->contentFrame()->currentPage(), shown.data());
        EXPECT_EQ(scan->ViewModel(), vm);
        EXPECT_EQ(vm->FolderList()->Count(), 1u);
        // The click had pointed at About, index 10, so the selection has to show 5 again and match
        // the page that stayed.
        EXPECT_EQ(page->selectedIndex(), 5);
        EXPECT_EQ(page->LastSelectedItem(), 5);
    }

    // Only the first button lets the navigation go on, and the page is then destroyed with its
    // chosen folder.
    dialogs_->Enqueue(Platform::ContentDialogResult::Primary);
    harness.Click(harness.Find("AboutMenuItem"));
    EXPECT_EQ(page->contentFrame()->currentPageType(), "AboutPage");
    EXPECT_TRUE(shown.isNull()) << "the page and its results are gone";
    EXPECT_EQ(page->selectedIndex(), 10);
    // Nothing to lose on the about page: no question on the way back.
    const auto asked = dialogs_->Shown.size();
    // The way back opens a new scan page with a view model of its own, so nothing of the abandoned
    // one returns.
    harness.Click(harness.Find("AllTypesMenuItem"));
    EXPECT_EQ(dialogs_->Shown.size(), asked);
    ASSERT_NE(qobject_cast<Views::ScanDuplicatesPage*>(page->contentFrame()->currentPage()), nullptr);
    EXPECT_NE(qobject_cast<Views::ScanDuplicatesPage*>(page->contentFrame()->currentPage())->ViewModel(), vm);
    EXPECT_TRUE(unhandled_.empty());
}

} // namespace
} // namespace Velmora::Tests
