/*
 * Carries the process from start to exit. The constructor sets up the exception handler, crash
 * reporting, the log and the theme before any QML is loaded. OnLaunched builds the engine and
 * window once, then hands every activation to launch_, which reaches the window through the shared
 * pointer. OnExiting stops the sources of work first: the scan, then the dispatcher, then the
 * workers.
 */
#include "App/App.h"

#include "App/LaunchWindow.h"
#include "Interfaces/IScanService.h"
#include "Platform/Async/Dispatcher.h"
#include "Platform/Async/WorkerPool.h"
#include "Platform/Mvvm/ServiceCollection.h"
#include "Platform/Async/FireAndForget.h"
#include "Platform/CrashReporting.h"
#include "Platform/Log.h"
#include "Shared/Constants.h"
#include "Shared/CoreAppSettings.h"
#include "Shared/Utility.h"
#include "Views/Navigation/Frame.h"
#include "Views/Navigation/PageRegistry.h"
#include "Views/Thumbnails/ThumbnailProvider.h"
#include "Views/Thumbnails/ThumbnailUrl.h"

#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QUrl>

#include <stdexcept>

namespace Velmora::App {

using Platform::Log;
using Shared::CoreAppSettings;

App::App() {
    if (!_contentLoaded) _contentLoaded = true;
    Platform::UnhandledExceptions::SetHandler([](std::exception_ptr e) { App_UnhandledException(e); });
    Platform::CrashReporting::Start(Shared::Constants::CRASH_ANALYTICS_KEY(), true, true);
    Shared::Utility::ConfigureLogger();
    ApplyAppTheme();
    Log::Information("App started");
}

// Defined here because the header only forward-declares the engine, and deleting it through
// unique_ptr needs the complete type.
App::~App() = default;

void App::ApplyAppTheme() {
    // 0 is light, 1 dark; the settings page writes nothing else, and any other stored
    // value falls back to light.
    const auto index = CoreAppSettings::ThemeOptionIndex();
    // Qt Quick Controls takes its style and this variable when the controls are first loaded, so
    // both must be set before OnLaunched loads Main.qml.
    QQuickStyle::setStyle(QStringLiteral("Universal"));
    qputenv("QT_QUICK_CONTROLS_UNIVERSAL_THEME", index == 1 ? "Dark" : "Light");
    Log::Information("Requested theme: " + std::to_string(CoreAppSettings::ThemeOptionIndex()));
}

void App::OnLaunched() {
    if (!engine_) {
        Views::RegisterPages();
        Views::Frame::SetNavigationFailedHandler([](const std::string& pageType) { OnNavigationFailed(pageType); });
        engine_ = std::make_unique<QQmlApplicationEngine>();
        engine_->addImageProvider(QLatin1String(Views::ThumbnailUrl::ProviderId), new Views::ThumbnailProvider());
        // Hidden until the launch activates it.
        engine_->setInitialProperties({{QStringLiteral("visible"), false}});
        engine_->load(QUrl(QStringLiteral("qrc:/Velmora/Views/Main.qml")));
        // Built even when Main.qml failed to load. The wrapper then holds no window, and the
        // launch fails when it asks for the root frame, which reaches the unhandled-exception
        // handler.
        window_ = std::make_shared<LaunchWindow>(*engine_);
    }
    launch_.OnLaunched(window_, {false, LaunchWindow::LaunchArguments()});
}

void App::BringToFront() {
    Log::Information("Another start on this data folder asked for the window.");
    try {
        if (window_) window_->Activate();
    } catch (const std::exception& e) {
        Log::Error(Log::Escaped(e.what()));
    }
}

bool App::OnExiting() {
    // No scan service is found if the process ends before a launch has registered one.
    if (auto scan = Platform::Ioc::Default().GetService<Interfaces::IScanService>()) scan->Stop();
    Platform::Dispatcher::Current().Close();
    return Platform::WorkerPool::Shutdown();
}

void App::App_UnhandledException(std::exception_ptr error) {
    // Stays empty for a null error or one not derived from std::exception; both are still logged
    // and reported.
    std::string message;
    try {
        if (error) std::rethrow_exception(error);
    } catch (const std::exception& e) {
        message = e.what();
    } catch (...) {
    }
    Log::Error(Log::Escaped(message));
    Platform::CrashReporting::TrackError(error, message);
}

void App::OnSuspending() {}

void App::OnNavigationFailed(const std::string& pageTypeName) {
    const std::string text = "Failed to load Page " + pageTypeName;
    Log::Information(text);
    throw std::runtime_error(text);
}

} // namespace Velmora::App
