#pragma once
#include "Platform/Async/Dispatcher.h"
#include "Platform/Async/Task.h"

#include <coroutine>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>

namespace Velmora::Platform {

// A task finished from outside: a dialog or picker host hands out GetTask() and later sets
// the answer. The awaiting code resumes through the dispatcher, never inside the setter, so
// the host may finish its own work (closing a window) before the caller goes on.
template <typename T>
class TaskCompletionSource {
public:
    TaskCompletionSource() : state_(std::make_shared<State>()) {}

    Task<T> GetTask() const { return Await(state_); }

    // Sets the result; false when the task was already finished.
    bool TrySetResult(T value) {
        return Finish([&](State& s) { s.value.emplace(std::move(value)); });
    }
    bool TrySetException(std::exception_ptr error) {
        return Finish([&](State& s) { s.error = std::move(error); });
    }
    bool IsCompleted() const {
        std::lock_guard lock(state_->mutex);
        return state_->done;
    }

private:
    struct State {
        std::mutex mutex;
        bool done = false;
        std::optional<T> value;
        std::exception_ptr error;
        std::coroutine_handle<> waiter;
    };

    struct Awaiter {
        std::shared_ptr<State> state;
        bool await_ready() {
            std::lock_guard lock(state->mutex);
            return state->done;
        }
        bool await_suspend(std::coroutine_handle<> h) {
            std::lock_guard lock(state->mutex);
            if (state->done) return false;
            state->waiter = h;
            return true;
        }
        T await_resume() {
            if (state->error) std::rethrow_exception(state->error);
            return std::move(*state->value);
        }
    };

    static Task<T> Await(std::shared_ptr<State> state) { co_return co_await Awaiter{state}; }

    template <typename F>
    bool Finish(F&& set) {
        std::coroutine_handle<> waiter;
        {
            std::lock_guard lock(state_->mutex);
            if (state_->done) return false;
            set(*state_);
            state_->done = true;
            waiter = std::exchange(state_->waiter, {});
        }
        if (waiter) Dispatcher::Current().Post([waiter] { waiter.resume(); });
        return true;
    }

    std::shared_ptr<State> state_;
};

} // namespace Velmora::Platform
