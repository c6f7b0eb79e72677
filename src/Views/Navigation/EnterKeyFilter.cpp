/*
 * Watches a window's key events and answers a plain Enter or Return by sending Space to the
 * focused button. Install hangs the filter on the window as a named child, which also ends its
 * life with the window. Events it declines return false and travel on as usual.
 */
#include "Views/Navigation/EnterKeyFilter.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickWindow>

namespace Velmora::Views {

namespace {
constexpr const char* kFilterName = "velmoraEnterKeyFilter";
}

void EnterKeyFilter::Install(QQuickWindow* window) {
    if (!window || window->findChild<EnterKeyFilter*>(QLatin1String(kFilterName), Qt::FindDirectChildrenOnly)) return;
    auto* filter = new EnterKeyFilter(window);
    filter->setObjectName(QLatin1String(kFilterName));
    window->installEventFilter(filter);
}

bool EnterKeyFilter::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
    // Keypad Enter carries KeypadModifier, so that one is allowed; Ctrl+Enter and the like pass
    // through.
    if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
    auto* window = qobject_cast<QQuickWindow*>(watched);
    auto* item = window ? window->activeFocusItem() : nullptr;
    if (!item || !item->inherits("QQuickAbstractButton") || !item->isEnabled() || item->property("checkable").toBool())
        return false;
    // A held key presses once.
    if (key->isAutoRepeat()) return true;
    // Keeping the event type forwards press and release alike, and the button needs both to click.
    QKeyEvent space(event->type(), Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QCoreApplication::sendEvent(item, &space);
    return true;
}

} // namespace Velmora::Views
