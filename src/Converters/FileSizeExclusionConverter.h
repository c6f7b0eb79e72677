#pragma once
#include "Converters/SettingsIndexConverter.h"

namespace Velmora::Converters {

// The file-size exclusion list: none, tiny, small, medium, large.
class FileSizeExclusionConverter : public SettingsIndexConverter<DataModel::Model::SettingsModel::ExcludeFileSize> {
public:
    FileSizeExclusionConverter();
};

} // namespace Velmora::Converters
