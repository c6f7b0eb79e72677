#pragma once
#include "Platform/Async/Dispatcher.h"

#include <shared_mutex>

namespace Velmora::Platform {

// Runs posted work on the Qt event loop of the application's main thread.
class QtDispatcher : public IDispatcher {
public:
    void Post(std::function<void()> work) override;
    void PostDelayed(std::chrono::milliseconds delay, std::function<void()> work) override;
    // Workers that finish after the window has closed must not reach the event loop or the
    // application object, which may be gone by then.
    void Close() override;

private:
    std::shared_mutex mutex_;
    bool closed_ = false;
};

} // namespace Velmora::Platform
