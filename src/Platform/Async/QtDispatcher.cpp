#include "Platform/Async/QtDispatcher.h"

#include <QCoreApplication>
#include <QTimer>

namespace Velmora::Platform {

void QtDispatcher::Post(std::function<void()> work) {
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(work), Qt::QueuedConnection);
}

void QtDispatcher::PostDelayed(std::chrono::milliseconds delay, std::function<void()> work) {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [delay, work = std::move(work)]() mutable {
            QTimer::singleShot(delay, QCoreApplication::instance(), std::move(work));
        },
        Qt::QueuedConnection);
}

} // namespace Velmora::Platform
