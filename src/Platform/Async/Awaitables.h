#pragma once
#include "Platform/Async/Dispatcher.h"
#include "Platform/Async/WorkerPool.h"

#include <chrono>
#include <coroutine>
#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

namespace Velmora::Platform {

// co_await Delay(ms): resumes on the dispatcher once the time has passed.
struct DelayAwaiter {
    std::chrono::milliseconds delay;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h) const {
        Dispatcher::Current().PostDelayed(delay, [h] { h.resume(); });
    }
    void await_resume() const noexcept {}
};
inline DelayAwaiter Delay(int milliseconds) { return {std::chrono::milliseconds(milliseconds)}; }

// co_await Yield(): lets everything already queued on the dispatcher run first.
struct YieldAwaiter {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h) const { Dispatcher::Current().Post([h] { h.resume(); }); }
    void await_resume() const noexcept {}
};
inline YieldAwaiter Yield() { return {}; }

// co_await NextFrame(): resumes once the window has laid out its next frame (after
// FrameWait at most).
struct NextFrameAwaiter {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h) const { Dispatcher::Current().PostAfterFrame([h] { h.resume(); }); }
    void await_resume() const noexcept {}
};
inline NextFrameAwaiter NextFrame() { return {}; }

// co_await RunOnWorker(fn): runs blocking work on a worker thread, then resumes on the
// dispatcher with its result (or its exception). RunOnSerialWorker(fn) runs it on the pool's
// serial lane instead, after the work handed to that lane before. RunOnWorkerAbandonable(fn)
// is RunOnWorker for work that changes nothing outside the process (reading, grouping,
// sorting, freeing): the program may end without waiting for it.
template <typename F>
class RunOnWorkerAwaiter {
public:
    using R = std::invoke_result_t<F&>;
    explicit RunOnWorkerAwaiter(F fn, bool serial = false, WorkerPool::AtExit atExit = WorkerPool::AtExit::Finish)
        : fn_(std::move(fn)), serial_(serial), atExit_(atExit) {}

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h) {
        auto& dispatcher = Dispatcher::Current();
        dispatcher.BeginBackgroundWork();
        auto job = [this, h, &dispatcher] {
            try {
                if constexpr (std::is_void_v<R>) {
                    fn_();
                } else {
                    result_.emplace(fn_());
                }
            } catch (...) {
                error_ = std::current_exception();
            }
            dispatcher.Post([h] { h.resume(); });
            dispatcher.EndBackgroundWork();
        };
        if (serial_)
            WorkerPool::SubmitSerial(std::move(job));
        else
            WorkerPool::Submit(std::move(job), atExit_);
    }
    R await_resume() {
        if (error_) std::rethrow_exception(error_);
        if constexpr (!std::is_void_v<R>) return std::move(*result_);
    }

private:
    F fn_;
    bool serial_;
    WorkerPool::AtExit atExit_;
    std::conditional_t<std::is_void_v<R>, char, std::optional<R>> result_;
    std::exception_ptr error_;
};

template <typename F>
RunOnWorkerAwaiter<std::decay_t<F>> RunOnWorker(F&& fn) {
    return RunOnWorkerAwaiter<std::decay_t<F>>(std::forward<F>(fn));
}

template <typename F>
RunOnWorkerAwaiter<std::decay_t<F>> RunOnSerialWorker(F&& fn) {
    return RunOnWorkerAwaiter<std::decay_t<F>>(std::forward<F>(fn), true);
}

template <typename F>
RunOnWorkerAwaiter<std::decay_t<F>> RunOnWorkerAbandonable(F&& fn) {
    return RunOnWorkerAwaiter<std::decay_t<F>>(std::forward<F>(fn), false, WorkerPool::AtExit::MayAbandon);
}

} // namespace Velmora::Platform
