#pragma once
#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string_view>

namespace Velmora::Tamsel {

// Parses the text of a stored file into a document.
class JsonDocument {
public:
    // The one JSON value of the text, or nothing when the text holds only white space or
    // only null. Throws std::runtime_error for text that is not one valid JSON value or that
    // nests objects and arrays deeper than maxDepth (checked before anything is built).
    // bytesProtected tells whether the document's texts carry invalid bytes in the form of
    // TextEncoding::ProtectInvalidBytes. A text with more than MaxValues objects, arrays and
    // plain values is refused while it is parsed, before they are all built.
    static std::optional<nlohmann::json> Parse(std::string_view text, int maxDepth, bool& bytesProtected);

    // A results file of some 88 000 rows; at most a few hundred MB held
    // by the document and the records read from it.
    static constexpr std::uint64_t MaxValues = 800'000;
};

} // namespace Velmora::Tamsel
