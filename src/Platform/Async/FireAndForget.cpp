#include "Platform/Async/FireAndForget.h"

#include <mutex>

namespace Velmora::Platform {

namespace {
std::mutex& HandlerMutex() {
    static std::mutex m;
    return m;
}
UnhandledExceptions::Handler& HandlerSlot() {
    static UnhandledExceptions::Handler h;
    return h;
}
} // namespace

void UnhandledExceptions::SetHandler(Handler handler) {
    std::lock_guard lock(HandlerMutex());
    HandlerSlot() = std::move(handler);
}

void UnhandledExceptions::Raise(std::exception_ptr error) noexcept {
    Handler h;
    {
        std::lock_guard lock(HandlerMutex());
        h = HandlerSlot();
    }
    if (!h) return;
    try {
        h(error);
    } catch (...) {
        // The handler of last resort must not throw into a coroutine's final step.
    }
}

} // namespace Velmora::Platform
