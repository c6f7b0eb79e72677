/*
 * Drives the launch sequence against a fake window and frame, a scripted dialog host and a
 * scripted launcher, and checks which page opens, when the promotion appears and how the launch
 * count moves. After each OnLaunched the dispatcher runs until idle, which takes the launch to its
 * end or to an open dialog, so the assertions come after that. The service locator, launcher,
 * dialog host and exception handler are process-wide: the fixture sets them up and takes them
 * down, and the tests that loop over cases renew the data folder and the locator for each case.
 */
#include "App/LaunchActivation.h"
#include "Interfaces/IJQSettingsContextService.h"
#include "Platform/Dialogs/IDialogHost.h"
#include "Platform/Launcher.h"
#include "Platform/Mvvm/ServiceCollection.h"
#include "Platform/Preferences.h"
#include "Platform/Resources.h"
#include "Shared/CoreAppSettings.h"
#include "Shared/Utility.h"
#include "Support/LogCapture.h"
#include "Support/ScriptedDialogHost.h"
#include "Support/ScriptedLauncher.h"
#include "Support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <optional>
#include <stdexcept>

namespace Velmora::Tests {
namespace {

using App::IRootFrame;
using App::LaunchActivatedEventArgs;
using App::LaunchActivation;
using Platform::ContentDialogResult;
using Platform::Ioc;
using Platform::Preferences;
using Shared::CoreAppSettings;

// An absolute address, which the promotion needs: the table of promotion cases shows that a
// relative one suppresses it.
constexpr const char* StoreLink = "https://store.example/quillon";

// Records navigations instead of loading pages. IsEmpty is derived from that record, so after a
// first navigation a repeated launch finds the frame occupied and leaves its page alone.
struct FakeFrame : IRootFrame {
    std::vector<std::pair<std::string, std::string>> Navigations; // page, parameter
    bool IsEmpty() const override { return Navigations.empty(); }
    void NavigateToWhatsNew(const std::string& version) override { Navigations.emplace_back("WhatsNewPage", version); }
    void NavigateToMainPage(const std::string& arguments) override { Navigations.emplace_back("MainPage", arguments); }
};

// Counts the calls the launch makes. Frame stays null until CreateRootFrame runs, so a null Frame
// after a launch proves that the launch never got that far.
struct FakeWindow : App::IAppWindow {
    int Resizes = 0;
    int FramesCreated = 0;
    int Activations = 0;
    std::shared_ptr<FakeFrame> Frame;
    // The answer is ignored by the launch: a refusal changes nothing.
    bool ResizeToAvailableArea() override {
        ++Resizes;
        return false;
    }
    std::shared_ptr<IRootFrame> RootFrame() override { return Frame; }
    std::shared_ptr<IRootFrame> CreateRootFrame(std::function<void(const std::string&)> onFailed) override {
        // The launch must hand over a callable failure handler, not an empty function.
        EXPECT_TRUE(static_cast<bool>(onFailed));
        ++FramesCreated;
        Frame = std::make_shared<FakeFrame>();
        return Frame;
    }
    void Activate() override { ++Activations; }
};

// A dialog host that refuses every dialog, as the platform does while another one is open.
struct RefusingDialogHost : Platform::IDialogHost {
    Platform::Task<ContentDialogResult> Show(const Platform::ContentDialogRequest&) override {
        throw std::logic_error("Only a single content dialog can be open at any time.");
    }
};

class LaunchActivationTest : public ::testing::Test {
protected:
    void SetUp() override {
        dispatcher_ = TestDispatcher();
        Ioc::Default().ResetForTests();
        host_ = ScriptedDialogHost::Install();
        launcher_ = ScriptedLauncher::Install();
        ::setenv("VELMORA_QW_STORE_LINK", StoreLink, 1);
        // Gathers exceptions that no step of the launch caught. Most tests expect this list to
        // stay empty; the failing-step test expects exactly one.
        Platform::UnhandledExceptions::SetHandler([this](std::exception_ptr e) { unhandled_.push_back(e); });
    }
    void TearDown() override {
        // Work still queued is run first, while the handler, the dialog host and the launcher are
        // in place.
        dispatcher_->RunUntilIdle();
        // The handler captures this fixture, so it must be gone before the fixture is destroyed.
        Platform::UnhandledExceptions::SetHandler(nullptr);
        Platform::Launcher::SetCurrent(nullptr);
        Platform::DialogHost::SetCurrent(nullptr);
        ::unsetenv("VELMORA_QW_STORE_LINK");
        Ioc::Default().ResetForTests();
    }
    // Uses the fixture's own window and LaunchActivation, so a second call in one test is a
    // repeated activation, not a new start of the program.
    void Launch(bool prelaunch = false, std::string arguments = "--open /home") {
        launch_.OnLaunched(window_, LaunchActivatedEventArgs{prelaunch, std::move(arguments)});
        dispatcher_->RunUntilIdle();
    }

    // Declared first, so it is constructed before the other members and destroyed after them.
    ScopedDataDir data_;
    std::shared_ptr<Platform::ManualDispatcher> dispatcher_;
    std::shared_ptr<ScriptedDialogHost> host_;
    std::shared_ptr<ScriptedLauncher> launcher_;
    std::vector<std::exception_ptr> unhandled_;
    std::shared_ptr<FakeWindow> window_ = std::make_shared<FakeWindow>();
    LaunchActivation launch_;
};

// The stored version must equal the current one exactly. A single space before or after it already
// counts as a different version and brings up the what's new page, just as an empty or absent
// value does.
TEST_F(LaunchActivationTest, FirstPageFollowsTheLastSeenVersionOrdinally) {
    const std::string version = Shared::Utility::VersionString();
    // An absent lastSeen leaves the preference unwritten, which is a different state from a stored
    // empty string.
    struct Case {
        std::optional<std::string> lastSeen;
        std::string page;
        std::string parameter;
    };
    const std::vector<Case> cases = {
        {std::nullopt, "WhatsNewPage", version}, {"", "WhatsNewPage", version},
        {version, "MainPage", "--open /home"},   {" " + version, "WhatsNewPage", version},
        {version + " ", "WhatsNewPage", version}, {"   ", "WhatsNewPage", version},
    };
    for (const auto& c : cases) {
        ScopedDataDir data;
        // Each case uses a new LaunchActivation, which configures the locator again. A locator
        // that is already configured refuses that with a logic_error, hence the reset.
        Ioc::Default().ResetForTests();
        if (c.lastSeen) CoreAppSettings::SetLastSeenVersion(*c.lastSeen);
        window_ = std::make_shared<FakeWindow>();
        LaunchActivation launch;
        launch.OnLaunched(window_, LaunchActivatedEventArgs{false, "--open /home"});
        dispatcher_->RunUntilIdle();
        const std::string label = c.lastSeen ? "'" + *c.lastSeen + "'" : "absent";
        ASSERT_TRUE(window_->Frame) << label;
        // Comparing the whole list also proves that there was just one navigation: the main page
        // gets the launch arguments, the what's new page gets the version.
        EXPECT_EQ(window_->Frame->Navigations,
                  (std::vector<std::pair<std::string, std::string>>{{c.page, c.parameter}}))
            << label;
        EXPECT_EQ(window_->Resizes, 1) << label;
        EXPECT_EQ(window_->Activations, 1) << label;
    }
    EXPECT_TRUE(unhandled_.empty());
}

// With no stored count the launch proceeds as if it were 1: no promotion is due, and 1 + 1 = 2 is
// stored.
TEST_F(LaunchActivationTest, AFreshInstallMigratesTheDatabaseShowsNoPromotionAndCountsTwo) {
    ASSERT_FALSE(std::filesystem::exists(data_.Dir().Path() / "data.db"));
    Launch();
    EXPECT_TRUE(host_->Shown.empty());
    EXPECT_EQ(Preferences::GetInt32("LaunchCount"), 2);
    // Readable at once: the schema is in place before any page opens.
    auto settings = Ioc::Default().GetService<Interfaces::IJQSettingsContextService>();
    EXPECT_NO_THROW(settings->JQSettings());
    EXPECT_TRUE(unhandled_.empty());
}

// The promotion is due when the stored count is a multiple of three, so 3 and 6 show it and 4 does
// not. The count then grows by one, except at the largest value: 2147483647 is no multiple of
// three, so nothing is shown, and it stays as it is instead of overflowing.
TEST_F(LaunchActivationTest, PromotionEveryThirdLaunchUntilAcceptedAndOnlyWithAStoreAddress) {
    constexpr auto max = std::numeric_limits<std::int32_t>::max();
    struct Case {
        const char* name;
        std::int32_t count;
        bool accepted;
        std::optional<std::string> link;
        bool shown;
        std::int32_t after;
    };
    const std::vector<Case> cases = {
        {"third launch", 3, false, StoreLink, true, 4},
        {"sixth launch", 6, false, StoreLink, true, 7},
        {"fourth launch", 4, false, StoreLink, false, 5},
        {"already accepted", 3, true, StoreLink, false, 4},
        {"no store address", 3, false, std::nullopt, false, 4},
        {"relative store address", 3, false, "quillon", false, 4},
        {"largest count", max, false, StoreLink, false, max},
    };
    for (const auto& c : cases) {
        ScopedDataDir data;
        Ioc::Default().ResetForTests();
        host_ = ScriptedDialogHost::Install();
        if (c.link)
            ::setenv("VELMORA_QW_STORE_LINK", c.link->c_str(), 1);
        else
            ::unsetenv("VELMORA_QW_STORE_LINK");
        CoreAppSettings::SetLaunchCount(c.count);
        // The same preference that an accepted promotion leaves behind, written directly to start
        // from that state.
        if (c.accepted) Preferences::SetBool(CoreAppSettings::QWAdvertShownKey, true);
        LaunchActivation launch;
        launch.OnLaunched(std::make_shared<FakeWindow>(), LaunchActivatedEventArgs{});
        dispatcher_->RunUntilIdle();
        // A mismatch here does not end the test, so the code below can still close a dialog that
        // opened wrongly.
        EXPECT_EQ(host_->HasOpenDialog(), c.shown) << c.name;
        if (c.shown && host_->HasOpenDialog()) {
            ASSERT_EQ(host_->Shown.size(), 1u) << c.name;
            EXPECT_EQ(host_->Shown[0].Title, Platform::Resources::GetString("QWAdvertTitleText")) << c.name;
            // Counted only once the dialog has closed.
            EXPECT_EQ(CoreAppSettings::LaunchCount(), c.count) << c.name;
        }
        // Closed also when it should not have opened, so the next case starts clean.
        if (host_->HasOpenDialog()) host_->Answer(ContentDialogResult::None);
        // The launch waits on the dialog; this second run lets it resume after the answer and
        // store the new count.
        dispatcher_->RunUntilIdle();
        EXPECT_EQ(CoreAppSettings::LaunchCount(), c.after) << c.name;
        // Dismissing the dialog must not open the store page.
        EXPECT_TRUE(launcher_->Requests.empty()) << c.name;
    }
    EXPECT_TRUE(unhandled_.empty());
}

TEST_F(LaunchActivationTest, AcceptedPromotionOpensTheStorePageAndIsNotOfferedAgain) {
    CoreAppSettings::SetLaunchCount(3);
    // Queued before the launch, so the dialog is answered as soon as it is shown and the launch
    // finishes within a single run.
    host_->Enqueue(ContentDialogResult::Primary);
    Launch();
    ASSERT_EQ(launcher_->Requests.size(), 1u);
    EXPECT_EQ(launcher_->Requests[0].Target, StoreLink);
    EXPECT_EQ(Preferences::GetBool(CoreAppSettings::QWAdvertShownKey), true);
    EXPECT_EQ(CoreAppSettings::LaunchCount(), 4);
    // A count of 6 would be due again, so only the accepted flag can hold the promotion back;
    // Shown therefore stays at 1.
    CoreAppSettings::SetLaunchCount(6);
    Launch();
    EXPECT_EQ(host_->Shown.size(), 1u);
}

// A failing promotion must not cost the rest of the launch: the exception is logged as an error
// and does not reach the unhandled exception handler, the window is activated once and the count
// still goes from 3 to 4.
TEST_F(LaunchActivationTest, APromotionTheDialogHostRefusesIsLoggedAndTheLaunchStillCounts) {
    CoreAppSettings::SetLaunchCount(3);
    // Replaces the scripted host from SetUp; TearDown removes whichever host is current.
    Platform::DialogHost::SetCurrent(std::make_shared<RefusingDialogHost>());
    LogCapture log;
    Launch();
    EXPECT_EQ(log.Errors(), std::vector<std::string>{"Only a single content dialog can be open at any time."});
    EXPECT_EQ(CoreAppSettings::LaunchCount(), 4);
    EXPECT_EQ(window_->Activations, 1);
    EXPECT_TRUE(unhandled_.empty());
}

TEST_F(LaunchActivationTest, PrelaunchPreparesTheFrameButNeitherNavigatesNorActivates) {
    CoreAppSettings::SetLaunchCount(3);
    Launch(true);
    ASSERT_TRUE(window_->Frame);
    EXPECT_EQ(window_->FramesCreated, 1);
    EXPECT_TRUE(window_->Frame->Navigations.empty());
    EXPECT_EQ(window_->Activations, 0);
    // The promotion check and the count run all the same.
    ASSERT_TRUE(host_->HasOpenDialog());
    host_->Answer(ContentDialogResult::None);
    dispatcher_->RunUntilIdle();
    EXPECT_EQ(CoreAppSettings::LaunchCount(), 4);
}

// The second launch must reuse what the first one built: the same settings service, one frame and
// one navigation, although the arguments differ. Only activation and counting repeat, so the count
// goes from 1 to 2 to 3. The second launch starts at 2, so no promotion interrupts it.
TEST_F(LaunchActivationTest, ARepeatedActivationKeepsTheServicesAndThePageAndActivatesTheWindow) {
    LogCapture log;
    Launch();
    auto settings = Ioc::Default().GetService<Interfaces::IJQSettingsContextService>();
    Launch(false, "--other");
    EXPECT_TRUE(unhandled_.empty());
    EXPECT_TRUE(log.Errors().empty());
    EXPECT_EQ(settings, Ioc::Default().GetService<Interfaces::IJQSettingsContextService>());
    EXPECT_EQ(window_->FramesCreated, 1);
    EXPECT_EQ(window_->Frame->Navigations.size(), 1u);
    EXPECT_EQ(window_->Activations, 2);
    EXPECT_EQ(CoreAppSettings::LaunchCount(), 3);
    int registrations = 0;
    // The comparison adds 1 for a line that contains the text and 0 otherwise.
    for (const auto& line : log.Lines()) registrations += line.find("Services registration complete...") != std::string::npos;
    EXPECT_EQ(registrations, 1);
}

// Shows the order of the steps: the resize comes before the services are configured, while the
// frame, the activation and the launch count come after. A failure in between therefore leaves one
// resize, no frame and no stored count.
TEST_F(LaunchActivationTest, AFailingStepEndsTheLaunchAtTheUnhandledExceptionHandler) {
    // A locator configured elsewhere refuses the program's container.
    Platform::ServiceCollection other;
    Ioc::Default().ConfigureServices(other.BuildServiceProvider());
    Launch();
    ASSERT_EQ(unhandled_.size(), 1u);
    EXPECT_THROW(std::rethrow_exception(unhandled_[0]), std::logic_error);
    EXPECT_EQ(window_->Resizes, 1);
    EXPECT_FALSE(window_->Frame);
    EXPECT_EQ(window_->Activations, 0);
    EXPECT_FALSE(Preferences::Contains("LaunchCount"));
}

} // namespace
} // namespace Velmora::Tests
