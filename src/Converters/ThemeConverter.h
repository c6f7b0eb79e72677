#pragma once
#include "Converters/SettingsIndexConverter.h"

namespace Velmora::Converters {

// The theme: light, dark. A new choice is also kept in the preference that the next start
// applies; the running window keeps its theme.
class ThemeConverter : public SettingsIndexConverter<DataModel::Model::SettingsModel::ThemeSelected> {
public:
    ThemeConverter();
    std::any ConvertBack(const std::any& value, const std::type_info& targetType, const std::any& parameter,
                         const std::string& language) const override;
};

} // namespace Velmora::Converters
