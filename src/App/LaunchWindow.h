#pragma once
#include "App/IAppWindow.h"

#include <QPointer>
#include <QQuickWindow>

#include <memory>

class QQmlApplicationEngine;

namespace Velmora::App {

// The launch activation's view of the loaded main window and its page frame.
class LaunchWindow : public IAppWindow {
public:
    explicit LaunchWindow(QQmlApplicationEngine& engine);

    bool ResizeToAvailableArea() override;
    std::shared_ptr<IRootFrame> RootFrame() override { return frame_; }
    std::shared_ptr<IRootFrame> CreateRootFrame(std::function<void(const std::string&)> onNavigationFailed) override;
    void Activate() override;

    // The program's command-line arguments after its name, joined by blanks.
    static std::string LaunchArguments();

private:
    QPointer<QQuickWindow> window_;
    std::shared_ptr<IRootFrame> frame_;
};

} // namespace Velmora::App
