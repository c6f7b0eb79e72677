#pragma once
#include "DataModel/Model/SettingsModel.h"

#include <string>
#include <vector>

namespace Velmora::Shared {

// Shared helpers of the application.
class Utility {
public:
    // Sets up the process-wide log ("JQLog.txt" in the local folder) and writes the run's
    // first line.
    static void ConfigureLogger();
    static std::string AppLocalFolderPath();

    // --- Search filters of file queries (UtilitySearchFilter.cpp) ---
    // The size filter for the given setting; reads the settings row for its criterion.
    static std::string GetApplicationSearchFilterParam(DataModel::Model::SettingsModel::ExcludeFileSize excludeFileSize);
    // Appends each path followed by "/*" (files anywhere below it), after the given paths.
    static void AddNestedFolderPaths(std::vector<std::string>& folderPaths);
    // searchFilter narrowed by the excluded folders of the store (read through the service
    // locator); searchFilter unchanged when there is none.
    static std::string AppendExcludedFolderFilter(const std::string& searchFilter);
    // The same for a given list of excluded folder paths.
    static std::string AppendExcludedFolderFilter(const std::string& searchFilter, std::vector<std::string> excludedFolderPaths);
};

} // namespace Velmora::Shared
