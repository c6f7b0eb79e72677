#pragma once
#include "DataModel/Migrations/Migration.h"

namespace Velmora::DataModel::Migrations {

// Adds the scan type to Settings and the appearance group key to FileContentModels.
class scanType_simHashColumnAdded : public Migration {
public:
    std::string Id() const override { return "20250922132026_scanType_simHashColumnAdded"; }
    std::vector<std::string> Up() const override;
    std::vector<std::string> Down() const override;
};

} // namespace Velmora::DataModel::Migrations
