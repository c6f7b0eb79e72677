#pragma once
#include "Platform/Async/Dispatcher.h"

#include <memory>
#include <mutex>
#include <shared_mutex>
#include <vector>

namespace Velmora::Platform {

// Runs posted work on the Qt event loop of the application's main thread.
class QtDispatcher : public IDispatcher {
public:
    void Post(std::function<void()> work) override;
    void PostDelayed(std::chrono::milliseconds delay, std::function<void()> work) override;
    void PostAfterFrame(std::function<void()> work) override;
    void FrameLaidOut() override;
    // Workers that finish after the window has closed must not reach the event loop or the
    // application object, which may be gone by then.
    void Close() override;

private:
    std::shared_mutex mutex_;
    bool closed_ = false;
    // Work waiting for the next frame; each runs once, at the frame or at its FrameWait.
    struct Waiting;
    std::mutex waitingMutex_;
    std::vector<std::shared_ptr<Waiting>> waiting_;
};

} // namespace Velmora::Platform
