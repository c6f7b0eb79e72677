#include "Platform/Async/PacedLane.h"

#include <utility>

namespace Velmora::Platform {

PacedLane::PacedLane(std::chrono::microseconds slice, Clock clock) : state_(std::make_shared<State>()) {
    state_->slice = slice;
    state_->clock = std::move(clock);
}

void PacedLane::Enqueue(std::function<void()> work) {
    {
        std::lock_guard lock(state_->mutex);
        state_->queue.push_back(std::move(work));
        if (state_->scheduled) return;
        state_->scheduled = true;
    }
    Dispatcher::Current().Post([weak = std::weak_ptr<State>(state_)] { Run(weak); });
}

std::size_t PacedLane::Yields() const {
    std::lock_guard lock(state_->mutex);
    return state_->yields;
}

void PacedLane::Run(const std::weak_ptr<State>& weak) {
    auto state = weak.lock();
    if (!state) return;
    // The rest goes on in a timer turn, not a post: the window's frame and input, waiting on
    // timers and sockets, come before the lane's next items.
    const auto goOn = [&] {
        {
            std::lock_guard lock(state->mutex);
            if (state->queue.empty()) {
                state->scheduled = false;
                return;
            }
            ++state->yields;
        }
        Dispatcher::Current().PostDelayed(std::chrono::milliseconds(1), [weak] { Run(weak); });
    };
    const auto start = state->clock();
    for (;;) {
        std::function<void()> work;
        {
            std::lock_guard lock(state->mutex);
            if (state->queue.empty()) {
                state->scheduled = false;
                return;
            }
            work = std::move(state->queue.front());
            state->queue.pop_front();
        }
        try {
            work();
        } catch (...) {
            // The items after it still run.
            goOn();
            throw;
        }
        if (state->clock() - start >= state->slice) break;
    }
    goOn();
}

} // namespace Velmora::Platform
