#pragma once
#include <string>

namespace Velmora::Shared {

// Shared helpers of the application.
class Utility {
public:
    // Sets up the process-wide log ("JQLog.txt" in the local folder) and writes the run's
    // first line.
    static void ConfigureLogger();
    static std::string AppLocalFolderPath();
};

} // namespace Velmora::Shared
