/*
 * Checks what constructing the application object and failing to load a page leave behind: log
 * lines, an environment variable and a crash report. Each test works in its own scoped data
 * folder, shuts the log down while the app still exists, and then reads the log file back for
 * comparison.
 */
#include "App/App.h"
#include "Platform/Async/FireAndForget.h"
#include "Platform/CrashReporting.h"
#include "Platform/Log.h"
#include "Shared/CoreAppSettings.h"
#include "Support/TestSupport.h"

#include <gtest/gtest.h>

using namespace Velmora;
using Velmora::Tests::ReadLines;

namespace {
// Cuts the first 20 characters so that a line compares from its level tag on. A line of 20
// characters or fewer is kept whole, which also keeps substr within range.
std::vector<std::string> Messages(const std::filesystem::path& log) {
    std::vector<std::string> out;
    for (auto& l : ReadLines(log)) out.push_back(l.size() > 20 ? l.substr(20) : l);
    return out;
}

// When the folder can't be opened, ec is set instead of an exception thrown, and the count is 0.
std::size_t ReportCount() {
    std::error_code ec;
    std::size_t n = 0;
    for (auto it = std::filesystem::directory_iterator(Platform::CrashReporting::ReportsFolder(), ec);
         !ec && it != std::filesystem::directory_iterator(); ++it)
        ++n;
    return n;
}
} // namespace

TEST(AppStartTest, ConstructionWritesTheFirstLinesWithTheStoredTheme) {
    Tests::ScopedDataDir data;
    // Stored before the app is constructed, because construction is what logs the index and sets
    // the style variable: 1 gives "Dark".
    Shared::CoreAppSettings::SetThemeOptionIndex(1);
    {
        App::App app;
        Platform::Log::Shutdown();
    }
    EXPECT_EQ(Messages(data.Dir().Path() / "JQLog.txt"),
              (std::vector<std::string>{"[Information] ***Logging Started***", "[Information] Requested theme: 1",
                                        "[Information] App started"}));
    EXPECT_STREQ(std::getenv("QT_QUICK_CONTROLS_UNIVERSAL_THEME"), "Dark");
}

TEST(AppStartTest, AFailedPageIsLoggedTwiceReportedOnceAndTheAppKeepsRunning) {
    Tests::ScopedDataDir data;
    auto dispatcher = Tests::TestDispatcher();
    {
        App::App app;
        auto handler = []() -> Platform::FireAndForget {
            App::App::OnNavigationFailed("Velmora::Views::DuplicateScanPage");
            co_return;
        };
        handler();
        dispatcher->RunUntilIdle();
        Platform::Log::Shutdown();
    }
    auto lines = Messages(data.Dir().Path() / "JQLog.txt");
    // The three start-up lines take indexes 0 to 2; the failure adds one Information and one Error
    // line, 3 + 2 = 5.
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[3], "[Information] Failed to load Page Velmora::Views::DuplicateScanPage");
    EXPECT_EQ(lines[4], "[Error] Failed to load Page Velmora::Views::DuplicateScanPage");
    EXPECT_EQ(ReportCount(), 1u);
    // The handler is process-wide, so it is cleared for the tests that follow.
    Platform::UnhandledExceptions::SetHandler(nullptr);
}
