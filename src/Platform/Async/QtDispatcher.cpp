#include "Platform/Async/QtDispatcher.h"

#include "Platform/Async/FireAndForget.h"

#include <QCoreApplication>
#include <QTimer>

#include <mutex>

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

void QtDispatcher::Close() {
    std::unique_lock lock(mutex_);
    closed_ = true;
}

void QtDispatcher::Post(std::function<void()> work) {
    std::shared_lock lock(mutex_);
    if (closed_ || !QCoreApplication::instance()) return;
    std::lock_guard queueLock(queue_->Mutex);
    queue_->Work.push_back(Guarded(std::move(work)));
    if (!queue_->Scheduled) Queue::ScheduleLocked(queue_);
}

void QtDispatcher::Queue::ScheduleLocked(const std::shared_ptr<Queue>& queue) {
    queue->Scheduled = true;
    QMetaObject::invokeMethod(QCoreApplication::instance(), [queue] { Run(queue); }, Qt::QueuedConnection);
}

void QtDispatcher::Queue::Run(const std::shared_ptr<Queue>& queue) {
    const auto started = std::chrono::steady_clock::now();
    std::size_t due;
    {
        std::lock_guard queueLock(queue->Mutex);
        due = queue->Work.size();
        // Work posted from now on asks for a turn of its own, also from inside a nested
        // event loop that work of this turn may run.
        queue->Scheduled = false;
    }
    // Only what was queued before this turn: a coroutine that yields posts its rest, which
    // must wait until the loop has run in between.
    while (due > 0) {
        std::function<void()> work;
        {
            std::lock_guard queueLock(queue->Mutex);
            if (queue->Work.empty()) break; // a nested loop ran it
            work = std::move(queue->Work.front());
            queue->Work.pop_front();
        }
        --due;
        work(); // guarded: never throws
        if (std::chrono::steady_clock::now() - started >= queue->Budget) break;
    }
    std::lock_guard queueLock(queue->Mutex);
    if (!queue->Work.empty() && !queue->Scheduled && QCoreApplication::instance()) ScheduleLocked(queue);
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
