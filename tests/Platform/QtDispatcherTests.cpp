#include "Platform/Async/FireAndForget.h"
#include "Platform/Async/QtDispatcher.h"

#include <QCoreApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace Velmora::Tests {
namespace {

using namespace std::chrono_literals;

// Work posted outside any coroutine (a progress report above all) that throws must not
// abort the program through the event loop: the unhandled-exception handler gets it.
TEST(QtDispatcherTest, FailingPostedWorkGoesToTheUnhandledHandler) {
    static int argc = 1;
    static char name[] = "velmora-tests";
    static char* argv[] = {name, nullptr};
    std::unique_ptr<QCoreApplication> app;
    if (!QCoreApplication::instance()) app = std::make_unique<QCoreApplication>(argc, argv);
    std::vector<std::string> caught;
    Platform::UnhandledExceptions::SetHandler([&](std::exception_ptr error) {
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            caught.push_back(e.what());
        }
    });
    Platform::QtDispatcher dispatcher;
    bool after = false;
    dispatcher.Post([] { throw std::runtime_error("posted"); });
    dispatcher.PostDelayed(1ms, [] { throw std::runtime_error("delayed"); });
    dispatcher.PostDelayed(20ms, [&] {
        after = true;
        QCoreApplication::quit();
    });
    QCoreApplication::exec();
    Platform::UnhandledExceptions::SetHandler(nullptr);
    EXPECT_EQ(caught, (std::vector<std::string>{"posted", "delayed"}));
    EXPECT_TRUE(after);
}

// Work waiting for a frame runs once: at the frame laid out after it was queued (told from
// the render thread), in the order queued, or after its wait when no frame comes.
TEST(QtDispatcherTest, WorkWaitingForAFrameRunsOnceAtTheFrameOrAfterItsWait) {
    static int argc = 1;
    static char name[] = "velmora-tests";
    static char* argv[] = {name, nullptr};
    std::unique_ptr<QCoreApplication> app;
    if (!QCoreApplication::instance()) app = std::make_unique<QCoreApplication>(argc, argv);
    Platform::QtDispatcher dispatcher;
    std::vector<std::string> ran;
    const auto runUntil = [](const std::function<bool()>& done) {
        while (!done()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    };
    dispatcher.PostAfterFrame([&] { ran.push_back("a"); });
    dispatcher.PostAfterFrame([&] { ran.push_back("b"); });
    std::thread([&] { dispatcher.FrameLaidOut(); }).join();
    // Half their wait: without the frame they would come after this.
    dispatcher.PostDelayed(Platform::FrameWait / 2, [&] { ran.push_back("half a wait"); });
    runUntil([&] { return ran.size() == 3; });
    // No frame now: c goes on after its wait.
    dispatcher.PostAfterFrame([&] { ran.push_back("c"); });
    runUntil([&] { return ran.size() == 4; });
    // The waits of a and b have passed too, and a frame after c changes nothing.
    bool waited = false;
    dispatcher.PostDelayed(Platform::FrameWait * 2, [&] { waited = true; });
    dispatcher.FrameLaidOut();
    runUntil([&] { return waited; });
    EXPECT_EQ(ran, (std::vector<std::string>{"a", "b", "half a wait", "c"}));
}

} // namespace
} // namespace Velmora::Tests
