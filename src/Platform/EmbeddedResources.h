#pragma once
#include <optional>
#include <string_view>

namespace Velmora::Platform {

// Files of resources/ compiled into the program, by their path relative to resources/.
class EmbeddedResources {
public:
    static std::optional<std::string_view> Find(std::string_view name);
};

} // namespace Velmora::Platform
