/*
 * Places the log file in the application's local folder and sets up logging; Configure runs before
 * the first entry so that the entry goes to the configured log.
 */
#include "Shared/Utility.h"

#include "Platform/LocalFolder.h"
#include "Platform/Log.h"
#include "Shared/Constants.h"

#include <filesystem>

namespace Velmora::Shared {

std::string Utility::AppLocalFolderPath() { return Platform::LocalFolder::Path(); }

void Utility::ConfigureLogger() {
    auto path = (std::filesystem::path(AppLocalFolderPath()) / Constants::LOG_FILE_NAME).string();
    Platform::Log::Configure(path, Constants::FILE_SIZE_LIMIT);
    Platform::Log::Information(Constants::LOG_START_KEY);
}

} // namespace Velmora::Shared
