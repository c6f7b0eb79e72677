#pragma once
#include "App/IAppWindow.h"
#include "App/LaunchActivatedEventArgs.h"
#include "Platform/Async/FireAndForget.h"
#include "Platform/Async/Task.h"

#include <memory>

namespace Velmora::App {

// What the application does at each launch activation: sizes the window, registers the
// services and migrates the database (once per process), prepares the root frame, shows
// the first page, activates the window, offers the promotion every third launch and counts
// the launch.
class LaunchActivation {
public:
    // A failure of any step but the promotion ends this activation at the unhandled-exception
    // handler. A repeated activation keeps the running services and window content.
    Platform::FireAndForget OnLaunched(std::shared_ptr<IAppWindow> window, LaunchActivatedEventArgs args);

    // The promotion of the sibling product: every third launch until it is accepted, and
    // only when its store address is configured. Never fails.
    static Platform::Task<void> ShowQWDialog();

private:
    static void ApplyWindowResize(IAppWindow& window);
    void RegisterServicesOnce();
    static void CountLaunch();

    bool servicesRegistered_ = false;
};

} // namespace Velmora::App
