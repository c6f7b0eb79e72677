/*
 * Finds a path's parent by text alone, without touching the file system.
 */
#include "Shared/PathText.h"

namespace Velmora::Shared {

std::optional<std::string> PathText::DirectoryName(std::string_view path) {
    if (path.empty()) return std::nullopt;
    if (path.find_first_not_of('/') == std::string_view::npos) return std::nullopt;
    const auto slash = path.rfind('/');
    if (slash == std::string_view::npos) return std::string();
    // Drops a whole run of slashes: "/a//b" gives "/a", and "//a" ends at 0 and gives "/".
    auto end = slash;
    while (end > 0 && path[end - 1] == '/') --end;
    if (end == 0) return std::string("/");
    return std::string(path.substr(0, end));
}

} // namespace Velmora::Shared
