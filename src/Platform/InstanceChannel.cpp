/*
 * Lets a second start on a data folder ask the running instance to raise its window. Both sides
 * derive the same abstract socket name from the folder string; the later start sends one request
 * byte and waits for a one-byte answer, which Listen's notifier handler sends from the event loop.
 */
#include "Platform/InstanceChannel.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cstring>
#include <functional>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace Velmora::Platform {

namespace {

// The abstract name: a leading NUL, then a name made of the folder's hash. The same folder
// spelt the same way gives the same name; the lock on the folder decides the rest.
socklen_t AddressOf(const std::string& folder, sockaddr_un& address) {
    // The zeroed first byte of sun_path marks the name as abstract. Every byte within the length
    // counts there, so the length must end at the last digit: a 28-character name gives 2 + 1 + 28
    // = 31.
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    const auto name = "velmora-" + std::to_string(std::hash<std::string> {}(folder));
    std::memcpy(address.sun_path + 1, name.data(), name.size());
    return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
}

constexpr char RaiseRequest = 'R';
constexpr char Raised = 'K';

} // namespace

bool InstanceChannel::Listen(const std::string& folder, std::function<void()> onRaise) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return false;
    sockaddr_un address {};
    const auto length = AddressOf(folder, address);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(fd, 4) != 0) {
        ::close(fd);
        return false;
    }
    // The listening descriptor stays open for the rest of the process; the notifier belongs to the
    // application object, which must exist by now.
    auto* notifier = new QSocketNotifier(fd, QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, [fd, onRaise = std::move(onRaise)] {
        const int peer = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (peer < 0) return;
        // This runs in the event loop, so the wait for a silent peer is cut off after one second.
        pollfd wait {peer, POLLIN, 0};
        char request = 0;
        if (::poll(&wait, 1, 1000) == 1 && ::read(peer, &request, 1) == 1 && request == RaiseRequest) {
            onRaise();
            [[maybe_unused]] const auto written = ::write(peer, &Raised, 1);
        }
        ::close(peer);
    });
    return true;
}

bool InstanceChannel::AskToRaise(const std::string& folder) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_un address {};
    const auto length = AddressOf(folder, address);
    bool answered = false;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), length) == 0 && ::write(fd, &RaiseRequest, 1) == 1) {
        pollfd wait {fd, POLLIN, 0};
        char reply = 0;
        answered = ::poll(&wait, 1, 3000) == 1 && ::read(fd, &reply, 1) == 1 && reply == Raised;
    }
    ::close(fd);
    return answered;
}

} // namespace Velmora::Platform
