/*
 * Connects a toggle to the DeletionPromptMode field of the settings row. Convert reads the field
 * from the row it is given, while ConvertBack goes through SettingsWriteBack, which loads the
 * stored row again before changing it.
 */
#include "Converters/DeletionPromptConverter.h"

#include "Converters/SettingsWriteBack.h"

namespace Velmora::Converters {

using DataModel::Model::SettingsModel;

std::any DeletionPromptConverter::Convert(const std::any& value, const std::type_info&, const std::any&,
                                          const std::string&) const {
    if (const auto* row = std::any_cast<SettingsModel>(&value))
        return row->DeletionPromptMode == SettingsModel::DeletionPrompt::Enable;
    // Without a row the toggle shows as on, the state that asks first.
    return true;
}

std::any DeletionPromptConverter::ConvertBack(const std::any& value, const std::type_info&, const std::any&,
                                              const std::string&) const {
    const bool on = std::any_cast<bool>(value);
    return SettingsWriteBack::Store([on](SettingsModel& row) {
        row.DeletionPromptMode = on ? SettingsModel::DeletionPrompt::Enable : SettingsModel::DeletionPrompt::Disable;
    });
}

} // namespace Velmora::Converters
