/*
 * Writes a theme choice back through the inherited StoreIndex and copies it to the next-start
 * preference only when StoreIndex returns an index; the row is returned either way.
 */
#include "Converters/ThemeConverter.h"

#include "Shared/CoreAppSettings.h"

namespace Velmora::Converters {

ThemeConverter::ThemeConverter() : SettingsIndexConverter(&SettingsModel::JQTheme, 2) {}

std::any ThemeConverter::ConvertBack(const std::any& value, const std::type_info&, const std::any&,
                                     const std::string&) const {
    SettingsModel row;
    if (const auto index = StoreIndex(value, row)) Shared::CoreAppSettings::SetThemeOptionIndex(*index);
    return row;
}

} // namespace Velmora::Converters
