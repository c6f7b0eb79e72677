#pragma once
#include "Platform/Async/Task.h"

#include <string>
#include <vector>

namespace Velmora::Platform {

// Opens files, folders and web links with the desktop's default applications. Each answer
// tells whether something was opened; callers ignore it.
class ILauncher {
public:
    virtual ~ILauncher() = default;
    virtual Task<bool> LaunchFileAsync(std::string filePath) = 0;
    virtual Task<bool> LaunchFolderAsync(std::string folderPath) = 0;
    // Opens the folder with the given items selected in the file manager.
    virtual Task<bool> LaunchFolderAsync(std::string folderPath, std::vector<std::string> itemsToSelect) = 0;
    // uri is an absolute address (checked by Launcher before it gets here).
    virtual Task<bool> LaunchUriAsync(std::string uri) = 0;
};

} // namespace Velmora::Platform
