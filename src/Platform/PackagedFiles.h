#pragma once
#include <optional>
#include <string>

namespace Velmora::Platform {

// Files shipped inside the program, addressed as "ms-appx:///<path>" (the path's letter
// case does not matter, as on the packaged file system).
class PackagedFiles {
public:
    // The file's text, or none when the program ships no such file.
    static std::optional<std::string> ReadText(const std::string& uri);
};

} // namespace Velmora::Platform
