/*
 * Picks the data folder from the environment and tries to create it on each call; an empty
 * variable counts as unset.
 */
#include "Platform/LocalFolder.h"

#include <cstdlib>
#include <filesystem>

namespace Velmora::Platform {

std::string LocalFolder::Path() {
    std::filesystem::path dir;
    if (const char* overridden = std::getenv("VELMORA_DATA_DIR"); overridden && *overridden) {
        dir = overridden;
    } else if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) {
        dir = std::filesystem::path(xdg) / "Velmora";
    } else if (const char* home = std::getenv("HOME"); home && *home) {
        dir = std::filesystem::path(home) / ".local" / "share" / "Velmora";
    } else {
        dir = std::filesystem::temp_directory_path() / "Velmora";
    }
    std::error_code ec;
    // A failure is swallowed here: the path is returned even when the folder could not be made.
    std::filesystem::create_directories(dir, ec);
    return dir.string();
}

std::string LocalFolder::Combine(const std::string& name) {
    // An absolute name replaces the folder instead of being joined to it.
    return (std::filesystem::path(Path()) / name).string();
}

} // namespace Velmora::Platform
