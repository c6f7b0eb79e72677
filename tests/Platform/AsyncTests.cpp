#include "Platform/Async/Awaitables.h"
#include "Platform/Async/FireAndForget.h"
#include "Platform/Async/Progress.h"
#include "Platform/Async/Task.h"
#include "Support/TestSupport.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace Velmora::Platform;
using Velmora::Tests::TestDispatcher;

namespace {

Task<int> Immediate(std::vector<std::string>& trace) {
    trace.push_back("body");
    co_return 7;
}

Task<int> SuspendsOnce(std::vector<std::string>& trace) {
    trace.push_back("before");
    co_await Yield();
    trace.push_back("after");
    co_return 3;
}

Task<void> Throws() {
    co_await Yield();
    throw std::runtime_error("boom");
}

} // namespace

TEST(AsyncTest, EagerTaskRunsToItsFirstSuspensionBeforeTheCallerContinues) {
    auto d = TestDispatcher();
    std::vector<std::string> trace;
    auto t1 = Immediate(trace);
    trace.push_back("caller");
    EXPECT_TRUE(t1.IsCompleted());
    EXPECT_EQ(t1.Result(), 7);

    trace.clear();
    auto t2 = SuspendsOnce(trace);
    trace.push_back("caller");
    EXPECT_FALSE(t2.IsCompleted());
    d->RunUntilIdle();
    EXPECT_EQ(trace, (std::vector<std::string>{"before", "caller", "after"}));
    EXPECT_EQ(t2.Result(), 3);
}

TEST(AsyncTest, PostedWorkRunsBeforeAContinuationQueuedAfterIt) {
    auto d = TestDispatcher();
    std::vector<std::string> trace;
    d->Post([&] { trace.push_back("posted"); });
    auto t = SuspendsOnce(trace);
    d->RunUntilIdle();
    EXPECT_EQ(trace, (std::vector<std::string>{"before", "posted", "after"}));
}

TEST(AsyncTest, ExceptionsReachTheAwaiter) {
    auto d = TestDispatcher();
    std::string caught;
    auto outerBody = [&]() -> Task<void> {
        try {
            co_await Throws();
        } catch (const std::exception& e) {
            caught = e.what();
        }
    };
    auto outer = outerBody();
    d->RunUntilIdle();
    EXPECT_EQ(caught, "boom");
}

TEST(AsyncTest, FireAndForgetFailureGoesToTheUnhandledHandler) {
    auto d = TestDispatcher();
    std::string seen;
    UnhandledExceptions::SetHandler([&](std::exception_ptr e) {
        try {
            std::rethrow_exception(e);
        } catch (const std::exception& ex) {
            seen = ex.what();
        }
    });
    auto handler = [&]() -> FireAndForget { co_await Throws(); };
    handler();
    d->RunUntilIdle();
    UnhandledExceptions::SetHandler(nullptr);
    EXPECT_EQ(seen, "boom");
}

TEST(AsyncTest, RunOnWorkerRunsOffTheCallingThreadAndResumesOnTheDispatcher) {
    auto d = TestDispatcher();
    const auto ui = std::this_thread::get_id();
    std::thread::id worker, resumed;
    auto tBody = [&]() -> Task<int> {
        int v = co_await RunOnWorker([&] {
            worker = std::this_thread::get_id();
            return 42;
        });
        resumed = std::this_thread::get_id();
        co_return v;
    };
    auto t = tBody();
    d->RunUntilIdle();
    EXPECT_EQ(t.Result(), 42);
    EXPECT_NE(worker, ui);
    EXPECT_EQ(resumed, ui);

    auto failing = []() -> Task<void> { co_await RunOnWorker([] { throw std::runtime_error("io"); }); }();
    d->RunUntilIdle();
    EXPECT_THROW(failing.Result(), std::runtime_error);
}

TEST(AsyncTest, DelayAdvancesVirtualTimeAndKeepsOrder) {
    auto d = TestDispatcher();
    std::vector<int> order;
    auto start = d->ElapsedMilliseconds();
    auto aBody = [&]() -> Task<void> {
        co_await Delay(2000);
        order.push_back(2);
    };
    auto a = aBody();
    auto bBody = [&]() -> Task<void> {
        co_await Delay(1000);
        order.push_back(1);
    };
    auto b = bBody();
    d->RunUntilIdle();
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    EXPECT_EQ(d->ElapsedMilliseconds() - start, 2000);
}

TEST(AsyncTest, ProgressReportsArePostedAndDeliveredInOrder) {
    auto d = TestDispatcher();
    std::vector<int> seen;
    Progress<int> progress([&](int v) { seen.push_back(v); });
    for (int i = 0; i < 5; ++i) progress.Report(i);
    EXPECT_TRUE(seen.empty());
    d->RunUntilIdle();
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST(AsyncTest, DroppedTaskKeepsRunningAndFreesItself) {
    auto d = TestDispatcher();
    std::vector<std::string> trace;
    { auto t = SuspendsOnce(trace); }
    d->RunUntilIdle();
    EXPECT_EQ(trace, (std::vector<std::string>{"before", "after"}));
}
