#pragma once
#include <coroutine>
#include <exception>
#include <functional>

namespace Velmora::Platform {

// The application's handler for exceptions that escape a fire-and-forget handler.
class UnhandledExceptions {
public:
    using Handler = std::function<void(std::exception_ptr)>;
    static void SetHandler(Handler handler);
    // Hands the failure to the handler; without one the failure is swallowed.
    static void Raise(std::exception_ptr error) noexcept;
};

// Return type of command and event handlers: starts at once, nobody awaits it, and an
// exception that escapes goes to the unhandled-exception handler.
struct FireAndForget {
    struct promise_type {
        FireAndForget get_return_object() noexcept { return {}; }
        std::suspend_never initial_suspend() noexcept { return {}; }
        std::suspend_never final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept { UnhandledExceptions::Raise(std::current_exception()); }
    };
};

} // namespace Velmora::Platform

#include "Platform/Async/Task.h"

namespace Velmora::Platform {

// Lets a started task run on without an awaiter; its failure still reaches the
// unhandled-exception handler (a dropped Task would lose it).
template <typename T>
FireAndForget Forget(Task<T> task) {
    co_await task;
}

} // namespace Velmora::Platform
