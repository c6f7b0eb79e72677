/*
 * Binds the ExcludeFileSizeFilter field to a five-entry list, so indexes 0 to 4 are stored.
 */
#include "Converters/FileSizeExclusionConverter.h"

namespace Velmora::Converters {

FileSizeExclusionConverter::FileSizeExclusionConverter() : SettingsIndexConverter(&SettingsModel::ExcludeFileSizeFilter, 5) {}

} // namespace Velmora::Converters
