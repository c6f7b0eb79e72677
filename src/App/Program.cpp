#include "App/App.h"
#include "App/StartupDialog.h"
#include "App/StartupStore.h"
#include "App/TerminationSignals.h"
#include "Platform/Async/Dispatcher.h"
#include "Platform/Async/QtDispatcher.h"
#include "Platform/InstanceChannel.h"
#include "Platform/InstanceLock.h"
#include "Platform/LocalFolder.h"
#include "Shared/Constants.h"
#include "Shared/Utility.h"

#include <QApplication>
#include <QtQml/qqmlextensionplugin.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

Q_IMPORT_QML_PLUGIN(Velmora_ViewsPlugin)

int main(int argc, char* argv[]) {
    // A widget application: the file and folder pickers are Qt's widget dialogs.
    QApplication qtApp(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velmora"));
    QApplication::setOrganizationName(QStringLiteral("Velmora"));
    Velmora::Platform::Dispatcher::SetCurrent(std::make_shared<Velmora::Platform::QtDispatcher>());

    namespace C = Velmora::Shared::Constants;
    using Velmora::Shared::Utility;
    // One running instance per data folder; a second start touches none of its files.
    std::error_code ec;
    auto folder = std::filesystem::weakly_canonical(Velmora::Platform::LocalFolder::Path(), ec).string();
    if (folder.empty()) folder = Velmora::Platform::LocalFolder::Path();
    auto outcome = Velmora::Platform::InstanceLock::Outcome::Unavailable;
    const auto instance = Velmora::Platform::InstanceLock::TryAcquire(folder, outcome);
    if (outcome == Velmora::Platform::InstanceLock::Outcome::HeldElsewhere) {
        if (Velmora::Platform::InstanceChannel::AskToRaise(folder)) {
            std::fprintf(stderr, "Velmora is already running with the data folder %s; its window was brought to the front.\n",
                         folder.c_str());
            return 0;
        }
        std::fprintf(stderr, "Velmora is already running with the data folder %s.\n", folder.c_str());
        Velmora::App::ShowStartupDialog(Utility::GetResourceString(C::ALREADY_RUNNING_TITLE_TEXT),
                                        Utility::FormatResourceString(C::ALREADY_RUNNING_TEXT, {folder}),
                                        {Utility::GetResourceString(C::OK_TEXT)});
        return 0;
    }

    Velmora::App::App app;
    // Until the window runs, a termination signal ends the process at once: the store
    // dialog's wait is not the main loop.
    if (!Velmora::App::StartupStore::Prepare(Velmora::App::ShowStartupDialog)) return 1;
    Velmora::App::InstallTerminationSignalHandlers();
    app.OnLaunched();
    Velmora::Platform::InstanceChannel::Listen(folder, [&app] { app.BringToFront(); });
    const int code = QApplication::exec();
    // Every change is already stored (the log, the preferences and the database are written
    // through), so the process ends here, without tearing down the window, its lists and the
    // services: after a scan of a million files that alone took most of a second. A list
    // still being read or arranged on a worker is not waited for either (OnExiting).
    app.OnExiting();
    std::fflush(nullptr);
    std::_Exit(code);
}
