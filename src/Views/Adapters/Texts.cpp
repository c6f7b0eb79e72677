/*
 * Looks up a resource string, converting key and result between QString and UTF-8 std::string.
 */
#include "Views/Adapters/Texts.h"

#include "Platform/Resources.h"

namespace Velmora::Views {

QString Texts::text(const QString& key) const {
    return QString::fromStdString(Platform::Resources::GetString(key.toStdString()));
}

} // namespace Velmora::Views
