/*
 * Adds one column to Settings and drops it again in Down.
 */
#include "DataModel/Migrations/ThemeColumnAdded.h"

namespace Velmora::DataModel::Migrations {

std::vector<std::string> ThemeColumnAdded::Up() const {
    // SQLite refuses a new NOT NULL column without a default; existing rows read 0,
    // ThemeSelected::Light.
    return {R"(ALTER TABLE "Settings" ADD "JQTheme" INTEGER NOT NULL DEFAULT 0;)"};
}

std::vector<std::string> ThemeColumnAdded::Down() const {
    return {R"(ALTER TABLE "Settings" DROP COLUMN "JQTheme";)"};
}

} // namespace Velmora::DataModel::Migrations
