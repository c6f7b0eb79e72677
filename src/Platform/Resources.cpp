#include "Platform/Resources.h"

#include "Platform/EmbeddedResources.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <map>
#include <mutex>

namespace Velmora::Platform {

namespace {
const std::map<std::string, std::string>& Table() {
    static std::map<std::string, std::string> table;
    static std::once_flag once;
    std::call_once(once, [] {
        auto raw = EmbeddedResources::Find("Strings/en-US/Resources.json");
        if (!raw) return;
        auto doc = QJsonDocument::fromJson(QByteArray(raw->data(), static_cast<qsizetype>(raw->size())));
        const auto obj = doc.object();
        for (auto it = obj.begin(); it != obj.end(); ++it)
            table.emplace(it.key().toStdString(), it.value().toString().toStdString());
    });
    return table;
}
} // namespace

std::string Resources::GetString(const std::string& key) {
    const auto& t = Table();
    auto it = t.find(key);
    return it == t.end() ? std::string() : it->second;
}

} // namespace Velmora::Platform
