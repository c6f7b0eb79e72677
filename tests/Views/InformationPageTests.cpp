#include "PageHarness.h"
#include "Support/ScriptedDialogHost.h"
#include "Support/ScriptedLauncher.h"
#include "Support/ScriptedStore.h"
#include "Support/TestSupport.h"
#include "Interfaces/IChangesLogReader.h"
#include "Interfaces/IContentDialogService.h"
#include "Platform/Launcher.h"
#include "Platform/Mvvm/ServiceCollection.h"
#include "Platform/Resources.h"
#include "Services/ChangesLogReaderXMLService.h"
#include "Services/ContentDialogService.h"
#include "Shared/CoreAppSettings.h"
#include "Shared/Utility.h"
#include "Views/Navigation/PageRegistry.h"
#include "Views/Pages/AboutPage.h"
#include "Views/Pages/MorePage.h"
#include "Views/Pages/WhatsNewPage.h"

#include <QDate>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>

namespace Velmora::Tests {
namespace {

using Platform::ContentDialogResult;

class InformationPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        PageHarness::Application();
        TestDispatcher();
        // The container is shared by the whole process, so it is emptied before this test's
        // services are configured and again in TearDown.
        Platform::Ioc::Default().ResetForTests();
        Platform::ServiceCollection services;
        services.AddSingleton<Services::IContentDialogService, Services::ContentDialogService>();
        services.AddSingleton<Interfaces::IChangesLogReader, Services::ChangesLogReaderXMLService>();
        Platform::Ioc::Default().ConfigureServices(services.BuildServiceProvider());
        Views::RegisterPages();
        dialogs_ = ScriptedDialogHost::Install();
        launcher_ = ScriptedLauncher::Install();
        store_ = ScriptedStore::Install();
        // An address set in the developer's own environment would enable a link button that the
        // tests expect to be disabled.
        for (const char* name : kLinks) ::unsetenv(name);
    }
    void TearDown() override {
        // The store and launcher are process-wide defaults, so they are taken out here to keep
        // later tests from reaching this test's scripted ones.
        Platform::StoreContext::SetDefault(nullptr);
        Platform::Launcher::SetCurrent(nullptr);
        for (const char* name : kLinks) ::unsetenv(name);
        Platform::Ioc::Default().ResetForTests();
    }
    // Every variable the link test sets must be listed here, since SetUp and TearDown clear only
    // these names.
    static constexpr const char* kLinks[] = {"VELMORA_SIMILAR_SCAN_KB_LINK", "VELMORA_ANDROID_VERSION_LINK",
                                             "VELMORA_QW_STORE_LINK", "VELMORA_WEBSITE_LINK"};

    std::shared_ptr<ScriptedDialogHost> dialogs_;
    std::shared_ptr<ScriptedLauncher> launcher_;
    std::shared_ptr<ScriptedStore> store_;
};

TEST_F(InformationPageTest, TheFourPagesLoadInTheFrameInLightAndDark) {
    for (bool dark : {false, true}) {
        PageHarness harness(dark);
        for (const char* type : {"WhatsNewPage", "AboutPage", "MorePage", "SupportPage"}) {
            SCOPED_TRACE(type);
            ASSERT_TRUE(harness.Navigate(type));
            EXPECT_EQ(harness.RootFrame()->currentPageType(), type);
            ASSERT_NE(harness.Find(QString::fromLatin1(type)), nullptr);
            harness.Grab(QString::fromLatin1(type));
        }
    }
}

TEST_F(InformationPageTest, WhatsNewRemembersTheVersionAndContinuesToTheMainPage) {
    struct Case {
        std::any parameter;
        std::string version;
    };
    const auto installed = Shared::Utility::VersionString();
    EXPECT_EQ(installed, "1.0.0.0");
    for (const auto& c : {Case{{}, installed}, Case{std::string(), installed}, Case{std::string("2.0.0.0"), "2.0.0.0"}}) {
        Views::WhatsNewPage page;
        page.OnNavigatedTo(c.parameter);
        EXPECT_EQ(page.Version(), c.version);
    }

    TempDir dir;
    const auto markup = dir.Write("Main.qml", "import QtQuick\nItem { objectName: \"mainStandIn\"; required property QtObject page }\n");
    // Registered after RegisterPages has run in SetUp, so Continue leads to this bare item;
    // finding "mainStandIn" below proves that it was the one loaded.
    Views::PageRegistry::Register<Views::Page>("MainPage", QUrl::fromLocalFile(QString::fromStdString(markup.string())));
    PageHarness harness;
    ASSERT_TRUE(harness.Navigate("WhatsNewPage", std::string("3.1.0.0")));
    EXPECT_FALSE(qobject_cast<Views::WhatsNewPage*>(harness.RootFrame()->currentPage())->changes().isEmpty())
        << "the packaged change log is shown";
    harness.Click(harness.Find("ContinueButton"));
    EXPECT_EQ(Shared::CoreAppSettings::LastSeenVersion(), "3.1.0.0");
    EXPECT_EQ(harness.RootFrame()->currentPageType(), "MainPage");
    EXPECT_NE(harness.Find("mainStandIn"), nullptr);
}

// What's new opens with Continue focused and framed, so Enter alone goes on to the main page.
TEST_F(InformationPageTest, WhatsNewOpensWithContinueFocusedAndEnterContinues) {
    TempDir dir;
    const auto markup = dir.Write("Main.qml", "import QtQuick\nItem { objectName: \"mainStandIn\"; required property QtObject page }\n");
    Views::PageRegistry::Register<Views::Page>("MainPage", QUrl::fromLocalFile(QString::fromStdString(markup.string())));
    PageHarness harness;
    ASSERT_TRUE(harness.Navigate("WhatsNewPage", std::string("3.2.0.0")));
    auto* button = harness.Find("ContinueButton");
    ASSERT_NE(button, nullptr);
    // Focus may arrive only some frames after the navigation, so the harness is pumped until the
    // button has it.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        harness.Pump();
        return button->hasActiveFocus();
    }));
    EXPECT_TRUE(button->property("visualFocus").toBool()) << "the focus frame shows";
    // Sent to the window rather than to the button, so the key reaches whatever holds the focus,
    // as a user's would.
    QTest::keyClick(harness.Window(), Qt::Key_Return);
    harness.Pump();
    EXPECT_EQ(Shared::CoreAppSettings::LastSeenVersion(), "3.2.0.0");
    EXPECT_EQ(harness.RootFrame()->currentPageType(), "MainPage");
}

TEST_F(InformationPageTest, UpdateCheckAnswersWithTheRightDialog) {
    const auto text = [](const char* key) { return Platform::Resources::GetString(key); };
    const Platform::StorePackageUpdate update{"Velmora", "2.0.0.0"};
    struct Case {
        const char* name;
        bool reachable;
        std::vector<Platform::StorePackageUpdate> updates;
        ContentDialogResult answer;
        std::string title;
        std::size_t installs;
    };
    // The first two cases have the same empty update list and differ only in whether the store is
    // reachable, so a failed check must not be reported as "no updates". The last two differ only
    // in the answer: Primary installs once, None installs nothing.
    for (const auto& c : {Case{"unreachable", false, {}, ContentDialogResult::Primary, text("UpdateCheckFailedTitleText"), 0},
                          Case{"no updates", true, {}, ContentDialogResult::Primary, text("NoUpdatesFoundTitleText"), 0},
                          Case{"update, install", true, {update}, ContentDialogResult::Primary, text("UpdateFoundTitleText"), 1},
                          Case{"update, cancel", true, {update}, ContentDialogResult::None, text("UpdateFoundTitleText"), 0}}) {
        SCOPED_TRACE(c.name);
        dialogs_->Shown.clear();
        store_->InstallRequests.clear();
        store_->Reachable = c.reachable;
        store_->Updates = c.updates;
        // Queued before the check starts, because a dialog without a queued answer stays open
        // until it is answered by hand.
        dialogs_->Enqueue(c.answer);
        Views::AboutPage page;
        EXPECT_FALSE(page.updateCheckActive());
        page.CheckUpdates_Click();
        // The check finishes on the dispatcher; running it until idle carries it through the
        // store's answer, the dialog and any install request.
        TestDispatcher()->RunUntilIdle();
        ASSERT_EQ(dialogs_->Shown.size(), 1u);
        EXPECT_EQ(dialogs_->Shown[0].Title, c.title);
        ASSERT_EQ(store_->InstallRequests.size(), c.installs);
        if (c.installs) {
            EXPECT_EQ(store_->InstallRequests[0], c.updates);
        }
        EXPECT_FALSE(page.updateCheckActive());
    }
}

TEST_F(InformationPageTest, LeavingThePageDuringACheckIsSafe) {
    store_->HoldAnswer = true;
    // Created on the heap so that it can be deleted while the store still holds back its answer.
    auto* page = new Views::AboutPage();
    page->CheckUpdates_Click();
    EXPECT_TRUE(page->updateCheckActive());
    page->CheckUpdates_Click(); // a second check while one runs does nothing
    delete page;
    store_->Answer();
    TestDispatcher()->RunUntilIdle();
    // One dialog after two clicks: the second click started no check of its own, and the first
    // check went on to its dialog although the page was gone.
    ASSERT_EQ(dialogs_->Shown.size(), 1u);
    // Lets the part of the check that follows the dialog run too, with the page already deleted.
    dialogs_->Answer(ContentDialogResult::Primary);
    TestDispatcher()->RunUntilIdle();
    EXPECT_FALSE(dialogs_->HasOpenDialog());
}

TEST_F(InformationPageTest, TheCheckButtonIsDisabledWhileACheckRunsAndTheDefaultStoreFails) {
    PageHarness harness;
    // Keeps the check waiting at the store, so the button and the ring can be read while it runs.
    store_->HoldAnswer = true;
    ASSERT_TRUE(harness.Navigate("AboutPage"));
    auto* button = harness.Find("Check_Updates_Button");
    auto* ring = harness.Find("UpdateCheck");
    ASSERT_NE(button, nullptr);
    ASSERT_NE(ring, nullptr);
    EXPECT_FALSE(ring->property("running").toBool());
    const auto year = QString::number(QDate::currentDate().year());
    EXPECT_TRUE(harness.Find("copyrightButton")->property("text").toString().contains(year));

    harness.Click(button);
    EXPECT_TRUE(ring->property("running").toBool());
    EXPECT_FALSE(button->isEnabled());
    harness.Grab("AboutPage-checking");
    store_->Answer();
    harness.Pump();
    EXPECT_FALSE(button->isEnabled()) << "still running while its dialog is open";
    dialogs_->Answer(ContentDialogResult::Primary);
    harness.Pump();
    EXPECT_TRUE(button->isEnabled());
    EXPECT_FALSE(ring->property("running").toBool());

    // Without a store the check reports a failure, never "no updates".
    Platform::StoreContext::SetDefault(nullptr);
    // The first check left its dialog in this list, so it is cleared for the count below to cover
    // the second check alone. The scripted store still holds its answers, but it is no longer the
    // default, so this check does not wait for it.
    dialogs_->Shown.clear();
    dialogs_->Enqueue(ContentDialogResult::Primary);
    harness.Click(button);
    ASSERT_EQ(dialogs_->Shown.size(), 1u);
    EXPECT_EQ(dialogs_->Shown[0].Title, Platform::Resources::GetString("UpdateCheckFailedTitleText"));
}

TEST_F(InformationPageTest, LinkButtonsOpenTheirAddressOrAreDisabledWithoutOne) {
    {
        // This block ends the first harness before the addresses are set, so the pages below are
        // created anew and see them.
        PageHarness harness;
        ASSERT_TRUE(harness.Navigate("MorePage"));
        for (const char* name : {"GetAndroidVersionButton", "GetPDFEditorButton", "SeeBlogButton"}) {
            ASSERT_NE(harness.Find(name), nullptr) << name;
            EXPECT_FALSE(harness.Find(name)->isEnabled()) << name;
            // Clicking a disabled button must open nothing; the empty request list at the end of
            // the block confirms it for these three.
            harness.Click(harness.Find(name));
        }
        ASSERT_TRUE(harness.Navigate("WhatsNewPage"));
        EXPECT_FALSE(harness.Find("LearnMoreButton")->isEnabled());
        EXPECT_TRUE(launcher_->Requests.empty());
    }
    ::setenv("VELMORA_ANDROID_VERSION_LINK", "https://example.org/android", 1);
    ::setenv("VELMORA_QW_STORE_LINK", "https://example.org/quillon", 1);
    ::setenv("VELMORA_WEBSITE_LINK", "https://example.org/blog", 1);
    ::setenv("VELMORA_SIMILAR_SCAN_KB_LINK", "https://example.org/similar", 1);
    PageHarness harness;
    ASSERT_TRUE(harness.Navigate("MorePage"));
    for (const char* name : {"GetAndroidVersionButton", "GetPDFEditorButton", "SeeBlogButton"}) harness.Click(harness.Find(name));
    ASSERT_TRUE(harness.Navigate("WhatsNewPage"));
    harness.Click(harness.Find("LearnMoreButton"));
    // Three clicks on the More page and one on What's new make four requests, recorded in click
    // order, which is the order of the expected addresses.
    ASSERT_EQ(launcher_->Requests.size(), 4u);
    const char* expected[] = {"https://example.org/android", "https://example.org/quillon", "https://example.org/blog",
                              "https://example.org/similar"};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(launcher_->Requests[i].Kind, "uri");
        EXPECT_EQ(launcher_->Requests[i].Target, expected[i]);
    }
}

} // namespace
} // namespace Velmora::Tests
