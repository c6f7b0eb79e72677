#pragma once
#include <string>
#include <vector>

namespace Velmora::DataModel::Migrations {

// One schema version of the database. Its identifier is the history row it leaves behind;
// identifiers sort in the order the migrations apply.
class Migration {
public:
    virtual ~Migration() = default;
    virtual std::string Id() const = 0;
    // Statements that bring the previous schema to this one, run in one transaction.
    virtual std::vector<std::string> Up() const = 0;
    // Statements that undo Up; kept with the migration but never run by the application.
    virtual std::vector<std::string> Down() const = 0;

    // Every migration of the application, in identifier order.
    static const std::vector<const Migration*>& All();
};

} // namespace Velmora::DataModel::Migrations
