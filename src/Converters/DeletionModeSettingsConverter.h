#pragma once
#include "Converters/SettingsIndexConverter.h"

namespace Velmora::Converters {

// The deletion mode: recycle bin, permanent.
class DeletionModeSettingsConverter : public SettingsIndexConverter<DataModel::Model::SettingsModel::DeletionMode> {
public:
    DeletionModeSettingsConverter();
};

} // namespace Velmora::Converters
