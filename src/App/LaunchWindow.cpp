#include "App/LaunchWindow.h"

#include <QCoreApplication>
#include <QQmlApplicationEngine>
#include <QScreen>
#include <QStringList>

#include <stdexcept>

namespace Velmora::App {

namespace {

// Stands in for the page frame: records the page asked for, shows nothing.
class PendingPageFrame : public IRootFrame {
public:
    bool IsEmpty() const override { return page_.empty(); }
    void NavigateToWhatsNew(const std::string&) override { page_ = "WhatsNewPage"; }
    void NavigateToMainPage(const std::string&) override { page_ = "MainPage"; }

private:
    std::string page_;
};

} // namespace

LaunchWindow::LaunchWindow(QQmlApplicationEngine& engine) {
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

std::shared_ptr<IRootFrame> LaunchWindow::CreateRootFrame(std::function<void(const std::string&)>) {
    frame_ = std::make_shared<PendingPageFrame>();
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
