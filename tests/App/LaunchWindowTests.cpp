/*
 * Runs the launch against a real Qt Quick window, first through the whole application and then
 * through the window adapter alone. The first half checks the end state, a visible window filling
 * the screen's available area; the second loads the same kind of window hidden and checks that
 * only activation shows it. Between the halves the exception handler and the service locator are
 * reset.
 */
#include "App/App.h"
#include "App/LaunchWindow.h"
#include "Platform/Async/FireAndForget.h"
#include "Platform/Log.h"
#include "Platform/Mvvm/ServiceCollection.h"
#include "Shared/CoreAppSettings.h"
#include "Support/TestSupport.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QScreen>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

// Must stand at global scope, outside any namespace, because the macro refers to a symbol of the
// statically linked plugin.
Q_IMPORT_QML_PLUGIN(Velmora_ViewsPlugin)

namespace Velmora::Tests {
namespace {

// QGuiApplication keeps references to argc and argv, so both are static like the application
// itself. Further calls reuse the one instance.
void EnsureApplication() {
    static int argc = 1;
    static char name[] = "velmora_tests_App";
    static char* argv[] = {name, nullptr};
    // Never destroyed: Qt Quick's theme must outlive the static destructors at exit.
    static auto* app = new QGuiApplication(argc, argv);
    static_cast<void>(app);
}

// Gives null when loading produced no root object or when the first root is not a window.
QQuickWindow* WindowOf(QQmlApplicationEngine& engine) {
    const auto roots = engine.rootObjects();
    return roots.isEmpty() ? nullptr : qobject_cast<QQuickWindow*>(roots.first());
}

TEST(LaunchWindowTest, TheWindowStaysHiddenUntilActivatedAndFillsTheAvailableArea) {
    EnsureApplication();
    ScopedDataDir data;
    Platform::Ioc::Default().ResetForTests();
    {
        App::App app;
        app.OnLaunched();
        TestDispatcher()->RunUntilIdle();
        auto* window = WindowOf(*app.Engine());
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(window->size(), window->screen()->availableGeometry().size());
        EXPECT_EQ(Shared::CoreAppSettings::LaunchCount(), 2);
        Platform::Log::Shutdown();
    }
    Platform::UnhandledExceptions::SetHandler(nullptr);
    Platform::Ioc::Default().ResetForTests();

    // The window as the launch finds it: loaded, not yet shown.
    QQmlApplicationEngine engine;
    // Has to come before load, because initial properties apply only while the root object is
    // being created.
    engine.setInitialProperties({{QStringLiteral("visible"), false}});
    engine.load(QUrl(QStringLiteral("qrc:/Velmora/Views/Main.qml")));
    App::LaunchWindow adapter(engine);
    auto* window = WindowOf(engine);
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(window->isVisible());
    // Resizing alone must not reveal the window, or it would appear before the launch activates
    // it.
    adapter.ResizeToAvailableArea();
    EXPECT_FALSE(window->isVisible());
    adapter.Activate();
    EXPECT_TRUE(window->isVisible());
}

} // namespace
} // namespace Velmora::Tests
