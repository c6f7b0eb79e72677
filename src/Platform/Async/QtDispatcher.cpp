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
