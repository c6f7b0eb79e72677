#include "Platform/Async/QtDispatcher.h"

#include <QCoreApplication>
#include <QTimer>

#include <mutex>

namespace Velmora::Platform {

void QtDispatcher::Close() {
    std::unique_lock lock(mutex_);
    closed_ = true;
}

void QtDispatcher::Post(std::function<void()> work) {
    std::shared_lock lock(mutex_);
    if (closed_ || !QCoreApplication::instance()) return;
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(work), Qt::QueuedConnection);
}

void QtDispatcher::PostDelayed(std::chrono::milliseconds delay, std::function<void()> work) {
    std::shared_lock lock(mutex_);
    if (closed_ || !QCoreApplication::instance()) return;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [delay, work = std::move(work)]() mutable {
            QTimer::singleShot(delay, QCoreApplication::instance(), std::move(work));
        },
        Qt::QueuedConnection);
}

} // namespace Velmora::Platform
