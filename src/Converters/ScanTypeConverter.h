#pragma once
#include "Converters/SettingsIndexConverter.h"
#include "Platform/Async/Task.h"

namespace Velmora::Converters {

// The matching criterion: same content, name, size, name and size, appearance. Choosing
// the appearance criterion also warns, until the user asks not to be reminded.
class ScanTypeConverter : public SettingsIndexConverter<DataModel::Model::SettingsModel::ScanAlgorithm> {
public:
    ScanTypeConverter();
    // Starts the warning without waiting for it: the row is returned while it is open.
    std::any ConvertBack(const std::any& value, const std::type_info& targetType, const std::any& parameter,
                         const std::string& language) const override;

    // Shows the warning; its "don't remind me" answer (None) is kept in the preferences.
    static Platform::Task<void> ShowSameAppearanceWarningAsync();
};

} // namespace Velmora::Converters
