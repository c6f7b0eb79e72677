#include "App/App.h"
#include "App/TerminationSignals.h"
#include "Platform/Async/Dispatcher.h"
#include "Platform/Async/QtDispatcher.h"

#include <QApplication>
#include <QtQml/qqmlextensionplugin.h>

#include <memory>

Q_IMPORT_QML_PLUGIN(Velmora_ViewsPlugin)

int main(int argc, char* argv[]) {
    // A widget application: the file and folder pickers are Qt's widget dialogs.
    QApplication qtApp(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velmora"));
    QApplication::setOrganizationName(QStringLiteral("Velmora"));
    Velmora::Platform::Dispatcher::SetCurrent(std::make_shared<Velmora::Platform::QtDispatcher>());

    Velmora::App::App app;
    Velmora::App::InstallTerminationSignalHandlers();
    app.OnLaunched();
    const int code = QApplication::exec();
    app.OnExiting();
    return code;
}
