#include "Platform/Configuration.h"

#include "Platform/LocalFolder.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdlib>

namespace Velmora::Platform {

std::string Configuration::Get(const std::string& name) {
    if (const char* v = std::getenv(("VELMORA_" + name).c_str()); v) return v;
    QFile file(QString::fromStdString(LocalFolder::Combine("Configuration.json")));
    if (!file.open(QIODevice::ReadOnly)) return {};
    auto doc = QJsonDocument::fromJson(file.read(1 << 20));
    auto value = doc.object().value(QString::fromStdString(name));
    return value.isString() ? value.toString().toStdString() : std::string();
}

} // namespace Velmora::Platform
