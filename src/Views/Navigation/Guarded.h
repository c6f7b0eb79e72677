#pragma once
#include "Platform/Async/FireAndForget.h"

#include <exception>
#include <utility>

namespace Velmora::Views {

// Runs work called from Qt (a slot, an invokable, a model callback) so that no exception
// crosses back into Qt: a failure goes to the unhandled-exception handler (log line, crash
// report) and the program keeps running.
template <typename F>
void Guarded(F&& work) noexcept {
    try {
        std::forward<F>(work)();
    } catch (...) {
        Platform::UnhandledExceptions::Raise(std::current_exception());
    }
}

} // namespace Velmora::Views
