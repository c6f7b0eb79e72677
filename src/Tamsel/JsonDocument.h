#pragma once
#include <nlohmann/json.hpp>

#include <optional>
#include <string_view>

namespace Velmora::Tamsel {

// Parses the text of a stored file into a document.
class JsonDocument {
public:
    // The one JSON value of the text, or nothing when the text holds only white space or
    // only null. Throws std::runtime_error for text that is not one valid JSON value or that
    // nests objects and arrays deeper than maxDepth (checked before anything is built).
    static std::optional<nlohmann::json> Parse(std::string_view text, int maxDepth);
};

} // namespace Velmora::Tamsel
