#pragma once
#include <coroutine>
#include <exception>
#include <optional>
#include <stdexcept>
#include <utility>
#include <variant>

namespace Velmora::Platform {

template <typename T = void>
class Task;

namespace detail {

// Shared by Task<T> and Task<void>: the continuation, the detached flag and the failure.
struct TaskPromiseBase {
    std::coroutine_handle<> continuation;
    std::exception_ptr error;
    bool detached = false;

    // The task starts eagerly: it runs synchronously until its first real suspension.
    std::suspend_never initial_suspend() noexcept { return {}; }

    struct FinalAwaiter {
        bool await_ready() noexcept { return false; }
        template <typename P>
        std::coroutine_handle<> await_suspend(std::coroutine_handle<P> self) noexcept {
            auto& p = self.promise();
            if (p.detached) {
                self.destroy();
                return std::noop_coroutine();
            }
            if (p.continuation) return p.continuation;
            return std::noop_coroutine();
        }
        void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }
    void unhandled_exception() noexcept { error = std::current_exception(); }
};

template <typename T>
struct TaskPromise : TaskPromiseBase {
    std::optional<T> value;
    Task<T> get_return_object() noexcept;
    template <typename U>
    void return_value(U&& v) { value.emplace(std::forward<U>(v)); }
};

template <>
struct TaskPromise<void> : TaskPromiseBase {
    Task<void> get_return_object() noexcept;
    void return_void() noexcept {}
};

} // namespace detail

// An eagerly started coroutine that can be awaited once. Exceptions reach the awaiter.
// A task dropped before it finishes keeps running and frees itself when done.
template <typename T>
class [[nodiscard]] Task {
public:
    using promise_type = detail::TaskPromise<T>;
    using Handle = std::coroutine_handle<promise_type>;

    Task() = default;
    explicit Task(Handle h) : handle_(h) {}
    Task(Task&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Task& operator=(Task&& other) noexcept {
        if (this != &other) {
            Release();
            handle_ = std::exchange(other.handle_, {});
        }
        return *this;
    }
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;
    ~Task() { Release(); }

    bool IsCompleted() const { return handle_ && handle_.done(); }

    // For tests and the top of a flow: the result of a finished task (rethrows its failure).
    T Result() {
        if (!IsCompleted()) throw std::logic_error("The task has not completed.");
        return Take();
    }

    bool await_ready() const noexcept { return handle_.done(); }
    void await_suspend(std::coroutine_handle<> awaiting) noexcept { handle_.promise().continuation = awaiting; }
    T await_resume() { return Take(); }

private:
    T Take() {
        auto& p = handle_.promise();
        if (p.error) std::rethrow_exception(p.error);
        if constexpr (!std::is_void_v<T>) return std::move(*p.value);
    }
    void Release() {
        if (!handle_) return;
        if (handle_.done()) {
            handle_.destroy();
        } else {
            handle_.promise().detached = true;
        }
        handle_ = {};
    }
    Handle handle_;
};

namespace detail {
template <typename T>
Task<T> TaskPromise<T>::get_return_object() noexcept {
    return Task<T>(std::coroutine_handle<TaskPromise<T>>::from_promise(*this));
}
inline Task<void> TaskPromise<void>::get_return_object() noexcept {
    return Task<void>(std::coroutine_handle<TaskPromise<void>>::from_promise(*this));
}
} // namespace detail

// A task that is already finished with a value (for interface methods with nothing to await).
template <typename T>
Task<T> FromResult(T value) {
    co_return value;
}
inline Task<void> CompletedTask() { co_return; }

} // namespace Velmora::Platform
