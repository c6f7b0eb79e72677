#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace Velmora::Shared {

// Text operations on '/'-separated paths that the view models share.
class PathText {
public:
    // The path's directory part: "/a/b" -> "/a", "/a" -> "/", "/a/b/" -> "/a/b", "name" -> "".
    // None for "" and for the root ("/", "//"): the root has no parent, so a loop that walks
    // up through directory parts always ends.
    static std::optional<std::string> DirectoryName(std::string_view path);
};

} // namespace Velmora::Shared
