/*
 * Adds a nullable text column and a required stamp column to FileContentModels, and drops them in
 * reverse order.
 */
#include "DataModel/Migrations/modifiedDateColumnAdded.h"

namespace Velmora::DataModel::Migrations {

std::vector<std::string> modifiedDateColumnAdded::Up() const {
    // Rows already stored get a null ModifiedDate and the year 1 stamp, which marks no real
    // modification time.
    return {
        R"(ALTER TABLE "FileContentModels" ADD "ModifiedDate" TEXT NULL;)",
        R"(ALTER TABLE "FileContentModels" ADD "ModifiedDateStamp" TEXT NOT NULL DEFAULT '0001-01-01 00:00:00+00:00';)",
    };
}

std::vector<std::string> modifiedDateColumnAdded::Down() const {
    return {
        R"(ALTER TABLE "FileContentModels" DROP COLUMN "ModifiedDateStamp";)",
        R"(ALTER TABLE "FileContentModels" DROP COLUMN "ModifiedDate";)",
    };
}

} // namespace Velmora::DataModel::Migrations
