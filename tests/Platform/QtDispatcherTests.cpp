#include "Platform/Async/FireAndForget.h"
#include "Platform/Async/QtDispatcher.h"

#include <QCoreApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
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

} // namespace
} // namespace Velmora::Tests
