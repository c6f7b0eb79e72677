/*
 * Binds the Deletion field to a two-entry list, so only indexes 0 and 1 are stored.
 */
#include "Converters/DeletionModeSettingsConverter.h"

namespace Velmora::Converters {

DeletionModeSettingsConverter::DeletionModeSettingsConverter() : SettingsIndexConverter(&SettingsModel::Deletion, 2) {}

} // namespace Velmora::Converters
