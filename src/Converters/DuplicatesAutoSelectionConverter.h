#pragma once
#include "Converters/SettingsIndexConverter.h"

namespace Velmora::Converters {

// Automatic checking of duplicates: automatic, manual.
class DuplicatesAutoSelectionConverter : public SettingsIndexConverter<DataModel::Model::SettingsModel::DuplicatesAutoSelection> {
public:
    DuplicatesAutoSelectionConverter();
};

} // namespace Velmora::Converters
