#pragma once
#include "Platform/Async/Dispatcher.h"

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace Velmora::Platform {

// Work for the UI thread that comes in bursts of items costing milliseconds each (a theme
// icon drawn for each row a list shows). Posted one by one, a burst runs back to back in one
// turn of the queue and the window neither paints nor takes input until it is done. The lane
// runs its items in order, but in each turn only until its slice is used up (at least one
// item); the rest goes on after a timer turn, in which the window's frame and input come in.
class PacedLane {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    explicit PacedLane(std::chrono::microseconds slice = std::chrono::microseconds(UiTimeSlice) / 2,
                       Clock clock = [] { return std::chrono::steady_clock::now(); });
    PacedLane(const PacedLane&) = delete;
    PacedLane& operator=(const PacedLane&) = delete;

    // Queues work to run on the UI thread after the lane's earlier items. Thread-safe; work
    // queued once the lane is gone never runs.
    void Enqueue(std::function<void()> work);
    // How many times the lane handed the thread back with items still waiting.
    std::size_t Yields() const;

private:
    struct State {
        std::chrono::microseconds slice;
        Clock clock;
        mutable std::mutex mutex;
        std::deque<std::function<void()>> queue;
        bool scheduled = false;
        std::size_t yields = 0;
    };
    static void Run(const std::weak_ptr<State>& weak);
    std::shared_ptr<State> state_;
};

} // namespace Velmora::Platform
