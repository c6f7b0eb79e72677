/*
 * Binds the DuplicatesSelection field to a two-entry list, so only indexes 0 and 1 are stored.
 */
#include "Converters/DuplicatesAutoSelectionConverter.h"

namespace Velmora::Converters {

DuplicatesAutoSelectionConverter::DuplicatesAutoSelectionConverter() : SettingsIndexConverter(&SettingsModel::DuplicatesSelection, 2) {}

} // namespace Velmora::Converters
