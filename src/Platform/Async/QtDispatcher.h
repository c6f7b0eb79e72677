#pragma once
#include "Platform/Async/Dispatcher.h"

#include <chrono>
#include <deque>
#include <memory>
#include <mutex>
#include <shared_mutex>

namespace Velmora::Platform {

// Runs posted work on the Qt event loop of the application's main thread.
//
// Posted work waits in the dispatcher's own queue, run by one event at a time: that event
// runs what was queued before it began (work posted meanwhile waits for a later turn, as
// with Qt's own posted events), and once the budget is used up it leaves the rest to the
// next turn, so a long queue of small pieces (resumed coroutines, answers from workers)
// cannot hold the loop away from painting, timers and input in one go.
class QtDispatcher : public IDispatcher {
public:
    explicit QtDispatcher(std::chrono::nanoseconds budget = UiTimeSlice) : queue_(std::make_shared<Queue>(budget)) {}
    void Post(std::function<void()> work) override;
    void PostDelayed(std::chrono::milliseconds delay, std::function<void()> work) override;
    // Workers that finish after the window has closed must not reach the event loop or the
    // application object, which may be gone by then.
    void Close() override;

private:
    // The queue outlives the dispatcher while a turn for it is on the way.
    struct Queue {
        explicit Queue(std::chrono::nanoseconds budget) : Budget(budget) {}
        const std::chrono::nanoseconds Budget;
        std::mutex Mutex;
        std::deque<std::function<void()>> Work;
        bool Scheduled = false; // a turn of Run is on the way
        // Runs on the UI thread: the queued work, up to the budget.
        static void Run(const std::shared_ptr<Queue>& queue);
        // Asks the loop for a turn of Run; the caller holds Mutex.
        static void ScheduleLocked(const std::shared_ptr<Queue>& queue);
    };

    std::shared_mutex mutex_;
    bool closed_ = false;
    std::shared_ptr<Queue> queue_;
};

} // namespace Velmora::Platform
