#pragma once
#include "Platform/Async/Dispatcher.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>

namespace Velmora::Platform {

// A dispatcher for tests: nothing runs until RunUntilIdle, which runs queued work in order,
// waits for outstanding background work to post back, and advances a virtual clock to the
// next delayed item when nothing else is left. Delays therefore cost no real time.
class ManualDispatcher : public IDispatcher {
public:
    void Post(std::function<void()> work) override;
    void PostDelayed(std::chrono::milliseconds delay, std::function<void()> work) override;
    void BeginBackgroundWork() override;
    void EndBackgroundWork() override;

    // Runs until no work is queued, no background work is outstanding and no timer is left.
    // Returns the number of work items run.
    std::size_t RunUntilIdle();
    // Virtual time elapsed through delays, in milliseconds.
    std::int64_t ElapsedMilliseconds() const;

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::function<void()>> queue_;
    std::multimap<std::int64_t, std::function<void()>> timers_;
    std::int64_t now_ = 0;
    int background_ = 0;
};

} // namespace Velmora::Platform
