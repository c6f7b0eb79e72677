#include "Platform/Async/FireAndForget.h"
#include "Platform/Async/QtDispatcher.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace Velmora::Tests {
namespace {

using namespace std::chrono_literals;

void EnsureApplication(std::unique_ptr<QCoreApplication>& app) {
    static int argc = 1;
    static char name[] = "velmora-tests";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) app = std::make_unique<QCoreApplication>(argc, argv);
}

// Work posted outside any coroutine (a progress report above all) that throws must not
// abort the program through the event loop: the unhandled-exception handler gets it.
TEST(QtDispatcherTest, FailingPostedWorkGoesToTheUnhandledHandler) {
    std::unique_ptr<QCoreApplication> app;
    EnsureApplication(app);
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

// Posted work runs in the order posted. One turn of the loop runs what was queued before it
// (work posted meanwhile waits for a later turn) until the budget is used up; with no
// budget every piece gets a turn of its own, so a long queue never holds the loop.
TEST(QtDispatcherTest, PostedWorkRunsInOrderAndLeavesTheRestToLaterTurnsOnceTheBudgetIsUsed) {
    std::unique_ptr<QCoreApplication> app;
    EnsureApplication(app);
    for (const auto budget : {std::chrono::nanoseconds(0), std::chrono::nanoseconds(1min)}) {
        SCOPED_TRACE(budget.count());
        int turn = 0;
        auto awake = QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::awake, [&] { ++turn; });
        Platform::QtDispatcher dispatcher(budget);
        std::vector<std::pair<std::string, int>> ran;
        dispatcher.Post([&] {
            ran.emplace_back("a", turn);
            dispatcher.Post([&] {
                ran.emplace_back("posted by a", turn);
                QCoreApplication::quit();
            });
        });
        dispatcher.Post([&] { ran.emplace_back("b", turn); });
        dispatcher.Post([&] { ran.emplace_back("c", turn); });
        QCoreApplication::exec();
        QObject::disconnect(awake);
        ASSERT_EQ(ran.size(), 4u);
        EXPECT_EQ(ran[0].first, "a");
        EXPECT_EQ(ran[1].first, "b");
        EXPECT_EQ(ran[2].first, "c");
        EXPECT_EQ(ran[3].first, "posted by a");
        if (budget.count() == 0) {
            EXPECT_LT(ran[0].second, ran[1].second);
            EXPECT_LT(ran[1].second, ran[2].second);
        } else {
            EXPECT_EQ(ran[0].second, ran[2].second) << "queued together, run in one turn";
        }
        EXPECT_LT(ran[2].second, ran[3].second) << "posted during a turn: run in a later one";
    }
}

// Posted work that runs a nested event loop (a modal wait) still sees later posted work run.
TEST(QtDispatcherTest, WorkPostedDuringANestedLoopRunsInIt) {
    std::unique_ptr<QCoreApplication> app;
    EnsureApplication(app);
    Platform::QtDispatcher dispatcher;
    bool ranInside = false;
    dispatcher.Post([&] {
        QEventLoop nested;
        dispatcher.Post([&] {
            ranInside = true;
            nested.quit();
        });
        QTimer::singleShot(5s, &nested, &QEventLoop::quit); // only if it never comes
        nested.exec();
        QCoreApplication::quit();
    });
    QCoreApplication::exec();
    EXPECT_TRUE(ranInside);
}

} // namespace
} // namespace Velmora::Tests
