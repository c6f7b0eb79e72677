#pragma once
#include "DataModel/Model/SettingsModel.h"

#include <functional>

namespace Velmora::Converters {

// The settings row as the settings controls read and write it: a fresh read from the store
// at every call, never cached.
class SettingsWriteBack {
public:
    static DataModel::Model::SettingsModel Stored();
    // Reads the row, applies change, stores it and returns the row as the store now holds
    // it: when the store refused the change (it logs why), that is the previous row.
    static DataModel::Model::SettingsModel Store(const std::function<void(DataModel::Model::SettingsModel&)>& change);
};

} // namespace Velmora::Converters
