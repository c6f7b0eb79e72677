/*
 * Adds one column each to Settings and FileContentModels, and drops them in reverse order.
 */
#include "DataModel/Migrations/scanType_simHashColumnAdded.h"

namespace Velmora::DataModel::Migrations {

std::vector<std::string> scanType_simHashColumnAdded::Up() const {
    // Rows already stored get 0, the value the models start with: ScanType::Image for the settings
    // row and a SimHash of 0.
    return {
        R"(ALTER TABLE "Settings" ADD "ScanServiceType" INTEGER NOT NULL DEFAULT 0;)",
        R"(ALTER TABLE "FileContentModels" ADD "SimHash" INTEGER NOT NULL DEFAULT 0;)",
    };
}

std::vector<std::string> scanType_simHashColumnAdded::Down() const {
    return {
        R"(ALTER TABLE "FileContentModels" DROP COLUMN "SimHash";)",
        R"(ALTER TABLE "Settings" DROP COLUMN "ScanServiceType";)",
    };
}

} // namespace Velmora::DataModel::Migrations
