#pragma once
#include <chrono>
#include <functional>
#include <memory>

namespace Velmora::Platform {

// How long a stretch of work on the UI thread runs before it hands the thread back to the
// queue, so input and painting keep up: about half a frame at 60 Hz.
inline constexpr std::chrono::milliseconds UiTimeSlice{8};

// The longest wait for the window's next frame: a window that is hidden or minimized paints
// none, and work waiting for a frame then goes on after this.
inline constexpr std::chrono::milliseconds FrameWait{20};

// The UI thread's work queue. Every continuation of the program's own code runs through it.
class IDispatcher {
public:
    virtual ~IDispatcher() = default;
    // Queues work to run on the UI thread after everything already queued. Thread-safe.
    virtual void Post(std::function<void()> work) = 0;
    // Queues work to run once the delay has passed. Thread-safe.
    virtual void PostDelayed(std::chrono::milliseconds delay, std::function<void()> work) = 0;
    // Queues work to run once the window has laid out its next frame (or after FrameWait at
    // most), so a step that makes a view build items comes after the frame that built the
    // items of the step before, not in the same turn. Thread-safe.
    virtual void PostAfterFrame(std::function<void()> work) { PostDelayed(FrameWait, std::move(work)); }
    // Called by the window each time it has laid out a frame, from any thread.
    virtual void FrameLaidOut() {}
    // Called around work that runs off the UI thread and will post back when done, so a
    // test dispatcher knows that more work is still to come.
    virtual void BeginBackgroundWork() {}
    virtual void EndBackgroundWork() {}
    // The application is ending: everything posted from now on is dropped. Thread-safe;
    // once it returns, no post is still under way.
    virtual void Close() {}
};

// The process-wide dispatcher: the Qt event loop in the program, a manual one in tests.
class Dispatcher {
public:
    static IDispatcher& Current();
    static void SetCurrent(std::shared_ptr<IDispatcher> dispatcher);
    static bool HasCurrent();
};

} // namespace Velmora::Platform
