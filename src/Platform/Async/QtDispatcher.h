#pragma once
#include "Platform/Async/Dispatcher.h"

namespace Velmora::Platform {

// Runs posted work on the Qt event loop of the application's main thread.
class QtDispatcher : public IDispatcher {
public:
    void Post(std::function<void()> work) override;
    void PostDelayed(std::chrono::milliseconds delay, std::function<void()> work) override;
};

} // namespace Velmora::Platform
