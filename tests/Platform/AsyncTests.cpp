#include "Platform/Async/Awaitables.h"
#include "Platform/Async/FireAndForget.h"
#include "Platform/Async/PacedLane.h"
#include "Platform/Async/Progress.h"
#include "Platform/Async/Task.h"
#include "Platform/Async/WorkerPool.h"
#include "Support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <future>
#include <functional>
#include <memory>
#include <mutex>
#include <numeric>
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

Task<void> OnSerialLane(std::function<void()> job) { co_await RunOnSerialWorker(std::move(job)); }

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

// When the program ends, the pool waits for the running jobs that must finish but not for
// those that may be abandoned, and tells which happened (the process then ends at once).
// Each case runs in a child process: a shut-down pool takes no more work.
TEST(AsyncDeathTest, ShutdownWaitsForTheJobsThatMustFinishOnly) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Exit codes: 0 as expected; 1 Shutdown came back before the job that must finish was
    // done; 2 Shutdown told the wrong outcome.
    auto shutDown = [](bool withAbandonable) {
        std::atomic<bool> started = false, finished = false;
        std::promise<void> never;
        if (withAbandonable)
            WorkerPool::Submit([future = never.get_future().share()] { future.wait(); }, WorkerPool::AtExit::MayAbandon);
        WorkerPool::Submit([&] {
            started = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            finished = true;
        });
        while (!started) std::this_thread::yield();
        const bool ended = WorkerPool::Shutdown();
        std::_Exit(!finished ? 1 : ended == withAbandonable ? 2 : 0);
    };
    EXPECT_EXIT(shutDown(true), ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(shutDown(false), ::testing::ExitedWithCode(0), "");
}

// The serial lane runs its jobs one at a time in submission order, and on a thread of its
// own: it goes on while every thread of the pool is held up.
TEST(AsyncTest, SerialLaneKeepsOrderAndIsNotHeldUpByThePool) {
    auto d = TestDispatcher();
    // Shared with the pool's jobs, which may wake after the test has ended.
    struct Gate {
        std::mutex m;
        std::condition_variable cv;
        bool open = false;
    };
    auto gate = std::make_shared<Gate>();
    for (unsigned i = 0; i < WorkerPool::ThreadCount(); ++i)
        WorkerPool::Submit([gate] {
            std::unique_lock lock(gate->m);
            gate->cv.wait_for(lock, std::chrono::seconds(10), [&] { return gate->open; });
        });
    std::vector<int> order;
    std::atomic<int> running = 0, overlapped = 0, completed = 0;
    std::vector<Task<void>> tasks;
    for (int i = 0; i < 20; ++i) {
        auto job = [&, i] {
            if (running.fetch_add(1) != 0) ++overlapped;
            // A deliberate pause, not a wait: it keeps each job running long enough that a
            // second job started beside it would be seen as an overlap.
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            order.push_back(i);
            running.fetch_sub(1);
            completed.fetch_add(1);
        };
        tasks.push_back(OnSerialLane(std::move(job)));
    }
    // The jobs finish while the pool is still held up.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (completed.load() < 20 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const int finishedWhileHeld = completed.load();
    {
        std::lock_guard lock(gate->m);
        gate->open = true;
    }
    gate->cv.notify_all();
    d->RunUntilIdle();
    ASSERT_EQ(finishedWhileHeld, 20);
    ASSERT_TRUE(std::all_of(tasks.begin(), tasks.end(), [](const Task<void>& t) { return t.IsCompleted(); }));
    std::vector<int> expected(20);
    std::iota(expected.begin(), expected.end(), 0);
    EXPECT_EQ(order, expected);
    EXPECT_EQ(overlapped.load(), 0);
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

// A burst of costly items runs one slice a turn, with the rest of the queue (the window's
// frame) let in between; cheap items share a turn; a failing item does not stop the lane.
TEST(AsyncTest, PacedLaneRunsItsItemsInOrderASliceATurn) {
    auto d = TestDispatcher();
    auto now = std::chrono::steady_clock::time_point{};
    PacedLane lane(std::chrono::microseconds(4000), [&] { return now; });
    std::vector<std::string> trace;
    // An item of the given cost, which also queues a mark that runs once the lane lets go.
    auto item = [&](std::string name, int costMicroseconds) {
        return [&, name, costMicroseconds] {
            trace.push_back(name);
            now += std::chrono::microseconds(costMicroseconds);
            Dispatcher::Current().Post([&trace, name] { trace.push_back("after " + name); });
        };
    };
    lane.Enqueue(item("a", 5000));
    lane.Enqueue(item("b", 5000));
    lane.Enqueue(item("c", 1000));
    lane.Enqueue(item("d", 1000));
    lane.Enqueue(item("e", 1000));
    lane.Enqueue(item("f", 2000));
    lane.Enqueue(item("g", 1000));
    d->RunUntilIdle();
    EXPECT_EQ(trace, (std::vector<std::string>{"a", "after a", "b", "after b", "c", "d", "e", "f", "after c", "after d",
                                               "after e", "after f", "g", "after g"}));
    EXPECT_EQ(lane.Yields(), 3U);

    // Queued while idle, from another thread, and after a failure.
    trace.clear();
    std::thread([&] { lane.Enqueue([&] { throw std::runtime_error("no icon"); }); }).join();
    lane.Enqueue(item("h", 0));
    EXPECT_THROW(d->RunUntilIdle(), std::runtime_error);
    d->RunUntilIdle();
    EXPECT_EQ(trace, (std::vector<std::string>{"h", "after h"}));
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
