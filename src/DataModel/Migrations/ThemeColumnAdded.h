#pragma once
#include "DataModel/Migrations/Migration.h"

namespace Velmora::DataModel::Migrations {

// Adds the theme column to Settings.
class ThemeColumnAdded : public Migration {
public:
    std::string Id() const override { return "20230831063938_ThemeColumnAdded"; }
    std::vector<std::string> Up() const override;
    std::vector<std::string> Down() const override;
};

} // namespace Velmora::DataModel::Migrations
