#pragma once
#include "App/LaunchActivation.h"

#include <exception>
#include <memory>
#include <string>

class QQmlApplicationEngine;

namespace Velmora::App {

// The application object: sets up reporting, the log and the theme when constructed, and
// holds the process-wide handlers for unhandled exceptions, suspension and failed pages.
class App {
public:
    App();
    ~App();

    // Loads the window hidden at the first activation, then runs the launch steps. A
    // repeated activation keeps the running window and its services.
    void OnLaunched();
    // The window has closed and the event loop has ended: a running scan stops at its next
    // file, worker jobs not yet started are dropped, the running ones that write finish, and
    // nothing reaches the event loop any more. False when workers still run work that may be
    // abandoned (reading or arranging a large result list): the process must then end at
    // once with std::_Exit, without the destructors those workers would race with (the
    // program always ends so).
    bool OnExiting();
    // Shows the window and asks for it to be the active one (a later start on this data
    // folder asks for this).
    void BringToFront();

    // Marks the failure handled: logs its message at error level, reports it, and the
    // application keeps running.
    static void App_UnhandledException(std::exception_ptr error);
    // Nothing is saved at suspension: every change is stored when it is made.
    static void OnSuspending();
    // Logs the failed page and raises, so the failure reaches the unhandled-exception handler.
    [[noreturn]] static void OnNavigationFailed(const std::string& pageTypeName);

    QQmlApplicationEngine* Engine() const { return engine_.get(); }

private:
    void ApplyAppTheme();
    bool _contentLoaded = false;
    std::unique_ptr<QQmlApplicationEngine> engine_;
    std::shared_ptr<IAppWindow> window_;
    LaunchActivation launch_;
};

} // namespace Velmora::App
