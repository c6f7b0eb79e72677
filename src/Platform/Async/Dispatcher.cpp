/*
 * Keeps one shared dispatcher for the whole process, which SetCurrent must install before Current
 * is first called.
 */
#include "Platform/Async/Dispatcher.h"

#include <atomic>
#include <stdexcept>

namespace Velmora::Platform {

namespace {
std::shared_ptr<IDispatcher>& Slot() {
    // Created on the first call, so static initialization order does not matter.
    static std::shared_ptr<IDispatcher> current;
    return current;
}
} // namespace

IDispatcher& Dispatcher::Current() {
    auto& d = Slot();
    if (!d) throw std::logic_error("No dispatcher has been set for this process.");
    return *d;
}

void Dispatcher::SetCurrent(std::shared_ptr<IDispatcher> dispatcher) { Slot() = std::move(dispatcher); }

bool Dispatcher::HasCurrent() { return static_cast<bool>(Slot()); }

} // namespace Velmora::Platform
