/*
 * Turns a termination signal into an ordinary quit of the Qt event loop. The handler writes a byte
 * to one end of a socket pair, and a notifier on the other end reads it inside the loop, where Qt
 * calls are allowed. The application object must already exist, as it owns the notifier.
 */
#include "App/TerminationSignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace Velmora::App {

namespace {
int g_fds[2] = {-1, -1};

void OnSignal(int) {
    char b = 1;
    // Only async-signal-safe work here: wake the event loop through the socket.
    [[maybe_unused]] auto n = ::write(g_fds[0], &b, 1);
}
} // namespace

void InstallTerminationSignalHandlers() {
    // On failure no handler is installed and the signals keep the disposition they had.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_fds) != 0) return;
    auto* notifier = new QSocketNotifier(g_fds[1], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, [] {
        char b;
        // Takes the byte out, since the notifier fires again while data is waiting.
        [[maybe_unused]] auto n = ::read(g_fds[1], &b, 1);
        QCoreApplication::quit();
    });
    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGHUP, &sa, nullptr);
}

} // namespace Velmora::App
