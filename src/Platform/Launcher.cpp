#include "Platform/Launcher.h"

#include "Platform/ProcessSlot.h"

#include "Platform/Async/TaskCompletionSource.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QStringList>
#include <QUrl>

#include <mutex>
#include <stdexcept>

namespace Velmora::Platform {

namespace {

// Built from the path's bytes, percent-encoded, so a name that is not UTF-8 still names
// its file (a QString on the way would turn such bytes into U+FFFD).
QUrl LocalUrl(const std::string& path) { return QUrl::fromEncoded(QByteArray::fromStdString(Launcher::FileUri(path))); }

// QDesktopServices hands local files to the desktop's opener (no shell involved).
class DesktopLauncher : public ILauncher {
public:
    Task<bool> LaunchFileAsync(std::string filePath) override {
        return FromResult(QDesktopServices::openUrl(LocalUrl(filePath)));
    }
    Task<bool> LaunchFolderAsync(std::string folderPath) override {
        return FromResult(QDesktopServices::openUrl(LocalUrl(folderPath)));
    }
    Task<bool> LaunchFolderAsync(std::string folderPath, std::vector<std::string> itemsToSelect) override {
        // The file manager's ShowItems opens the folder with the items selected; when no
        // file manager answers on the session bus, the folder alone is opened.
        auto bus = QDBusConnection::sessionBus();
        if (!bus.isConnected() || itemsToSelect.empty()) return LaunchFolderAsync(std::move(folderPath));
        QStringList uris;
        for (const auto& item : itemsToSelect) uris << LocalUrl(item).toString(QUrl::FullyEncoded);
        auto message = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.FileManager1"),
                                                      QStringLiteral("/org/freedesktop/FileManager1"),
                                                      QStringLiteral("org.freedesktop.FileManager1"),
                                                      QStringLiteral("ShowItems"));
        message << uris << QString();
        TaskCompletionSource<bool> completion;
        auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(message, 5000));
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished,
                         [completion, folderPath](QDBusPendingCallWatcher* w) mutable {
                             const bool failed = w->isError();
                             w->deleteLater();
                             completion.TrySetResult(failed ? QDesktopServices::openUrl(LocalUrl(folderPath)) : true);
                         });
        return completion.GetTask();
    }
    Task<bool> LaunchUriAsync(std::string uri) override {
        return FromResult(QDesktopServices::openUrl(QUrl(QString::fromStdString(uri), QUrl::StrictMode)));
    }
};

ProcessSlot<ILauncher>& Slot() {
    static ProcessSlot<ILauncher> slot;
    return slot;
}

} // namespace

std::shared_ptr<ILauncher> Launcher::Current() {
    return Slot().GetOrCreate([] { return std::make_shared<DesktopLauncher>(); });
}

void Launcher::SetCurrent(std::shared_ptr<ILauncher> launcher) { Slot().Set(std::move(launcher)); }

std::string Launcher::FileUri(const std::string& path) {
    return "file://" + QByteArray::fromStdString(path).toPercentEncoding("/").toStdString();
}

bool Launcher::IsAbsoluteUri(const std::string& text) {
    const QUrl url(QString::fromStdString(text), QUrl::StrictMode);
    return url.isValid() && !url.isRelative() && !url.scheme().isEmpty();
}

// Each call holds the launcher until its task has finished, also when it is replaced meanwhile.
Task<bool> Launcher::LaunchFileAsync(std::string filePath) {
    auto launcher = Current();
    co_return co_await launcher->LaunchFileAsync(std::move(filePath));
}

Task<bool> Launcher::LaunchFolderAsync(std::string folderPath) {
    auto launcher = Current();
    co_return co_await launcher->LaunchFolderAsync(std::move(folderPath));
}

Task<bool> Launcher::LaunchFolderAsync(std::string folderPath, std::vector<std::string> itemsToSelect) {
    auto launcher = Current();
    co_return co_await launcher->LaunchFolderAsync(std::move(folderPath), std::move(itemsToSelect));
}

Task<bool> Launcher::LaunchUriAsync(std::string uri) {
    if (!IsAbsoluteUri(uri)) throw std::invalid_argument("Not an absolute address: \"" + uri + "\"");
    auto launcher = Current();
    co_return co_await launcher->LaunchUriAsync(std::move(uri));
}

} // namespace Velmora::Platform
