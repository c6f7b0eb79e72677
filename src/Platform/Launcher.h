#pragma once
#include "Platform/ILauncher.h"

#include <memory>
#include <string>
#include <vector>

namespace Velmora::Platform {

// The program's launcher: the desktop launcher unless another one is installed (tests).
// Nothing here goes through a shell: paths and addresses are handed over as URLs.
class Launcher {
public:
    static Task<bool> LaunchFileAsync(std::string filePath);
    static Task<bool> LaunchFolderAsync(std::string folderPath);
    static Task<bool> LaunchFolderAsync(std::string folderPath, std::vector<std::string> itemsToSelect);
    // Fails with an argument error when the text is not an absolute address.
    static Task<bool> LaunchUriAsync(std::string uri);

    // The file:// address of a local path, every byte outside the unreserved set
    // percent-encoded, so any Linux name (UTF-8 or not) survives.
    static std::string FileUri(const std::string& path);
    static bool IsAbsoluteUri(const std::string& text);

    // Installs a launcher; null restores the desktop launcher.
    static void SetCurrent(std::shared_ptr<ILauncher> launcher);
    static std::shared_ptr<ILauncher> Current();
};

} // namespace Velmora::Platform
