#pragma once
#include <QObject>

class QQuickWindow;

namespace Velmora::Views {

// Makes Enter and Return press the focused button (a push button, a tool button, a menu item,
// a navigation entry, an expander's header) the way Space does: Qt Quick's buttons answer
// Space only. Check boxes and switches keep Space alone; text fields keep their own Enter.
class EnterKeyFilter : public QObject {
    Q_OBJECT

public:
    // Installs one filter on the window (again on the same window: nothing more).
    static void Install(QQuickWindow* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit EnterKeyFilter(QObject* parent) : QObject(parent) {}
};

} // namespace Velmora::Views
