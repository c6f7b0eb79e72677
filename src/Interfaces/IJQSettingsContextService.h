#pragma once
#include "DataModel/Model/SettingsModel.h"

namespace Velmora::Interfaces {

// The one settings row, read from the database at every use.
class IJQSettingsContextService {
public:
    virtual ~IJQSettingsContextService() = default;
    // The settings row, created with every field 0 on first read.
    virtual DataModel::Model::SettingsModel JQSettings() = 0;
    virtual void UpdateSettings(const DataModel::Model::SettingsModel& settings) = 0;
};

} // namespace Velmora::Interfaces
