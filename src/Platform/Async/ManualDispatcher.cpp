/*
 * Runs posted work on the thread that calls RunUntilIdle, queue first and then the earliest timer,
 * with one mutex guarding the queue, timers, virtual clock and background count.
 */
#include "Platform/Async/ManualDispatcher.h"

namespace Velmora::Platform {

void ManualDispatcher::Post(std::function<void()> work) {
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(work));
    }
    changed_.notify_all();
}

void ManualDispatcher::PostDelayed(std::chrono::milliseconds delay, std::function<void()> work) {
    {
        std::lock_guard lock(mutex_);
        // Due times count from the virtual clock: a 20 ms delay posted at 30 is keyed 50. Equal
        // keys keep posting order.
        timers_.emplace(now_ + delay.count(), std::move(work));
    }
    changed_.notify_all();
}

void ManualDispatcher::BeginBackgroundWork() {
    std::lock_guard lock(mutex_);
    ++background_;
}

void ManualDispatcher::EndBackgroundWork() {
    {
        std::lock_guard lock(mutex_);
        --background_;
    }
    changed_.notify_all();
}

std::size_t ManualDispatcher::RunUntilIdle() {
    std::size_t ran = 0;
    for (;;) {
        std::function<void()> work;
        {
            std::unique_lock lock(mutex_);
            // Timers are held back while background work is outstanding, because its post must run
            // before the clock moves.
            changed_.wait(lock, [&] { return !queue_.empty() || background_ == 0; });
            if (!queue_.empty()) {
                work = std::move(queue_.front());
                queue_.pop_front();
            } else if (!timers_.empty()) {
                auto it = timers_.begin();
                now_ = it->first;
                work = std::move(it->second);
                timers_.erase(it);
            } else {
                return ran;
            }
        }
        // Runs unlocked, since the work may post again and the mutex is not recursive.
        work();
        ++ran;
    }
}

std::int64_t ManualDispatcher::ElapsedMilliseconds() const {
    std::lock_guard lock(mutex_);
    return now_;
}

} // namespace Velmora::Platform
