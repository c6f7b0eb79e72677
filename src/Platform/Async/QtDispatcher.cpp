#include "Platform/Async/QtDispatcher.h"

#include "Platform/Async/FireAndForget.h"

#include <QCoreApplication>
#include <QTimer>

#include <atomic>
#include <mutex>
#include <utility>

namespace Velmora::Platform {

namespace {
// No exception may unwind through the Qt event loop (it aborts the program): a failure of
// posted work goes to the unhandled-exception handler like every other failure.
std::function<void()> Guarded(std::function<void()> work) {
    return [work = std::move(work)] {
        try {
            work();
        } catch (...) {
            UnhandledExceptions::Raise(std::current_exception());
        }
    };
}
} // namespace

struct QtDispatcher::Waiting {
    std::function<void()> work;
    std::atomic<bool> done{false};
    void Run() {
        if (!done.exchange(true)) work();
    }
};

void QtDispatcher::PostAfterFrame(std::function<void()> work) {
    auto waiting = std::make_shared<Waiting>();
    waiting->work = std::move(work);
    {
        std::lock_guard lock(waitingMutex_);
        // Those that went on at their FrameWait (no frame came: a hidden window) go.
        std::erase_if(waiting_, [](const auto& w) { return w->done.load(); });
        waiting_.push_back(waiting);
    }
    PostDelayed(FrameWait, [waiting] { waiting->Run(); });
}

void QtDispatcher::FrameLaidOut() {
    std::vector<std::shared_ptr<Waiting>> ready;
    {
        std::lock_guard lock(waitingMutex_);
        ready.swap(waiting_);
    }
    for (auto& waiting : ready)
        if (!waiting->done) Post([waiting] { waiting->Run(); });
}

void QtDispatcher::Close() {
    std::unique_lock lock(mutex_);
    closed_ = true;
}

void QtDispatcher::Post(std::function<void()> work) {
    std::shared_lock lock(mutex_);
    if (closed_ || !QCoreApplication::instance()) return;
    QMetaObject::invokeMethod(QCoreApplication::instance(), Guarded(std::move(work)), Qt::QueuedConnection);
}

void QtDispatcher::PostDelayed(std::chrono::milliseconds delay, std::function<void()> work) {
    std::shared_lock lock(mutex_);
    if (closed_ || !QCoreApplication::instance()) return;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [delay, work = Guarded(std::move(work))]() mutable {
            QTimer::singleShot(delay, QCoreApplication::instance(), std::move(work));
        },
        Qt::QueuedConnection);
}

} // namespace Velmora::Platform
