#include "Platform/Storage/FutureAccessList.h"

#include "Platform/LocalFolder.h"
#include "Platform/Log.h"
#include "Platform/Storage/StorageErrors.h"
#include "Platform/Storage/StorageFolder.h"

#include <QByteArray>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QString>

#include <mutex>
#include <uuid/uuid.h>

namespace Velmora::Platform::Storage {

namespace {

std::mutex& ListMutex() {
    static std::mutex m;
    return m;
}

QString ListPath() { return QString::fromStdString(LocalFolder::Combine("FutureAccessList.json")); }

// Token → folder path. A damaged file counts as an empty list (its tokens cannot be read
// anyway) and is replaced at the next change.
QJsonObject Load() {
    QFile file(ListPath());
    if (!file.exists()) return {};
    if (!file.open(QIODevice::ReadOnly)) {
        throw UnexpectedStorageException("Cannot read the folder-access list '" + ListPath().toStdString() + "'.");
    }
    QJsonParseError error {};
    auto doc = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        Log::Warning("The folder-access list '" + ListPath().toStdString() + "' cannot be read and is treated as empty.");
        return {};
    }
    return doc.object();
}

void Save(const QJsonObject& entries) {
    QSaveFile file(ListPath());
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(entries).toJson(QJsonDocument::Indented)) < 0 ||
        !file.commit()) {
        throw UnexpectedStorageException("Cannot write the folder-access list '" + ListPath().toStdString() + "'.");
    }
}

std::string NewToken() {
    uuid_t id;
    uuid_generate_random(id);
    char text[37];
    uuid_unparse_upper(id, text);
    return text;
}

} // namespace

std::string FutureAccessList::Add(const std::shared_ptr<StorageFolder>& folder) {
    if (!folder) throw std::invalid_argument("No folder was given to the folder-access list.");
    std::lock_guard lock(ListMutex());
    auto entries = Load();
    std::string token = NewToken();
    entries.insert(QString::fromStdString(token), QString::fromStdString(folder->Path()));
    Save(entries);
    return token;
}

Task<std::shared_ptr<StorageFolder>> FutureAccessList::GetFolderAsync(const std::string& token) {
    std::string path;
    {
        std::lock_guard lock(ListMutex());
        auto entries = Load();
        auto it = entries.find(QString::fromStdString(token));
        if (it == entries.end() || !it->isString()) {
            throw NotFoundException("No folder is stored under the access token '" + token + "'.");
        }
        path = it->toString().toStdString();
    }
    co_return co_await StorageFolder::GetFolderFromPathAsync(path);
}

bool FutureAccessList::ContainsItem(const std::string& token) {
    std::lock_guard lock(ListMutex());
    return Load().contains(QString::fromStdString(token));
}

std::size_t FutureAccessList::Count() {
    std::lock_guard lock(ListMutex());
    return static_cast<std::size_t>(Load().size());
}

void FutureAccessList::Clear() {
    std::lock_guard lock(ListMutex());
    Save(QJsonObject());
}

} // namespace Velmora::Platform::Storage
