#pragma once
#include "Platform/Async/Task.h"

#include <optional>
#include <string>

namespace Velmora::Tamsel {

// The folder picker and opening folders in the file manager.
class FolderService {
public:
    // The picked folder's path, or none when the user cancels.
    static Platform::Task<std::optional<std::string>> GetSingleFolderAsync();
    static Platform::Task<void> LaunchFolderInExplorer(std::string folder);
    // Opens the folder with the file selected.
    static Platform::Task<void> LaunchFolderAndSelectFileAsync(std::string folder, std::string fileToSelect);
};

} // namespace Velmora::Tamsel
