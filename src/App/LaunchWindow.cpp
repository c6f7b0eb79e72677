/*
 * Adapts the first root object of the loaded QML to the window that the launch steps work on.
 * Without a window, resizing just reports false, while creating the frame or activating throws.
 * The root frame is null until CreateRootFrame has run and is kept from then on, so a repeated
 * activation finds its page still there.
 */
#include "App/LaunchWindow.h"

#include "App/RootFrame.h"
#include "Views/Navigation/Frame.h"

#include <QCoreApplication>
#include <QQmlApplicationEngine>
#include <QScreen>
#include <QStringList>

#include <stdexcept>

namespace Velmora::App {

LaunchWindow::LaunchWindow(QQmlApplicationEngine& engine) {
    // The pointer stays null if nothing was loaded or the root is not a window, and QPointer
    // clears it if the window is destroyed later, so each use checks it.
    const auto roots = engine.rootObjects();
    if (!roots.isEmpty()) window_ = qobject_cast<QQuickWindow*>(roots.first());
}

bool LaunchWindow::ResizeToAvailableArea() {
    if (!window_) return false;
    QScreen* screen = window_->screen();
    if (!screen) return false;
    // Logical pixels, without the desktop's panels.
    const QRect area = screen->availableGeometry();
    window_->setGeometry(area);
    return window_->size() == area.size();
}

std::shared_ptr<IRootFrame> LaunchWindow::CreateRootFrame(std::function<void(const std::string&)> onNavigationFailed) {
    if (!window_) throw std::runtime_error("The main window could not be loaded.");
    // The frame calls the handler inside a fire-and-forget context, never from Qt.
    Views::Frame::SetNavigationFailedHandler(std::move(onNavigationFailed));
    frame_ = std::make_shared<App::RootFrame>(window_->findChild<Views::Frame*>(QStringLiteral("rootFrame")));
    return frame_;
}

void LaunchWindow::Activate() {
    if (!window_) throw std::runtime_error("The main window could not be loaded.");
    window_->show();
    window_->requestActivate();
}

std::string LaunchWindow::LaunchArguments() {
    QStringList arguments = QCoreApplication::arguments();
    if (!arguments.isEmpty()) arguments.removeFirst();
    return arguments.join(QLatin1Char(' ')).toStdString();
}

} // namespace Velmora::App
