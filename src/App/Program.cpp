#include "App/App.h"
#include "App/TerminationSignals.h"
#include "Platform/Async/Dispatcher.h"
#include "Platform/Async/QtDispatcher.h"

#include <QGuiApplication>
#include <QtQml/qqmlextensionplugin.h>

#include <memory>

Q_IMPORT_QML_PLUGIN(Velmora_ViewsPlugin)

int main(int argc, char* argv[]) {
    QGuiApplication qtApp(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Velmora"));
    QGuiApplication::setOrganizationName(QStringLiteral("Velmora"));
    Velmora::Platform::Dispatcher::SetCurrent(std::make_shared<Velmora::Platform::QtDispatcher>());

    Velmora::App::App app;
    Velmora::App::InstallTerminationSignalHandlers();
    app.OnLaunched();
    const int code = QGuiApplication::exec();
    app.OnExiting();
    return code;
}
