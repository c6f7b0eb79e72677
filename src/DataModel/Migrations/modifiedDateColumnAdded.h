/*
 * Declares the step between freshSchema and ThemeColumnAdded in Migration::All.
 */
#pragma once
#include "DataModel/Migrations/Migration.h"

namespace Velmora::DataModel::Migrations {

// Adds the modified-date columns to FileContentModels.
class modifiedDateColumnAdded : public Migration {
public:
    // Upgraded databases hold this text in their history row, so a changed one would no longer
    // match.
    std::string Id() const override { return "20230521063415_modifiedDateColumnAdded"; }
    std::vector<std::string> Up() const override;
    std::vector<std::string> Down() const override;
};

} // namespace Velmora::DataModel::Migrations
