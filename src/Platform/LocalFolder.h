#pragma once
#include <string>

namespace Velmora::Platform {

// The application's local data folder: $VELMORA_DATA_DIR when set, else
// $XDG_DATA_HOME/Velmora (~/.local/share/Velmora). Created on first use.
class LocalFolder {
public:
    static std::string Path();
    // Joins a file name onto the local folder path.
    static std::string Combine(const std::string& name);
};

} // namespace Velmora::Platform
