#pragma once
#include "DataModel/Migrations/Migration.h"

namespace Velmora::DataModel::Migrations {

// The first schema: the five tables with their original columns.
class freshSchema : public Migration {
public:
    std::string Id() const override { return "20230501155839_freshSchema"; }
    std::vector<std::string> Up() const override;
    std::vector<std::string> Down() const override;
};

} // namespace Velmora::DataModel::Migrations
