#include "Tamsel/JsonDocument.h"

#include <cstdint>
#include <stdexcept>
#include <string>

namespace Velmora::Tamsel {

namespace {
// Whether the text holds nothing but white space in the Unicode sense (which is wider than
// JSON's four characters): such a file reads as no value at all.
bool IsOnlyWhiteSpace(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == ' ' || (c >= 0x09 && c <= 0x0D)) {
            ++i;
            continue;
        }
        std::uint32_t cp = 0;
        std::size_t n = 0;
        if ((c & 0xE0) == 0xC0) { cp = c & 0x1F; n = 2; }
        else if ((c & 0xF0) == 0xE0) { cp = c & 0x0F; n = 3; }
        else return false;
        if (i + n > text.size()) return false;
        for (std::size_t k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        const bool space = cp == 0x85 || cp == 0xA0 || cp == 0x1680 || (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 ||
                           cp == 0x2029 || cp == 0x202F || cp == 0x205F || cp == 0x3000;
        if (!space) return false;
        i += n;
    }
    return true;
}

// The deepest bracket nesting outside of strings. A cheap pass, so a hostile file is turned
// away before the parser builds anything.
void CheckDepth(std::string_view text, int maxDepth) {
    int depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\') {
                ++i;
            } else if (c == '"') {
                inString = false;
            }
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            if (++depth > maxDepth) {
                throw std::runtime_error("The file's JSON text nests objects and arrays deeper than the "
                                         + std::to_string(maxDepth) + " levels its content can have.");
            }
        } else if (c == '}' || c == ']') {
            --depth;
        }
    }
}
} // namespace

std::optional<nlohmann::json> JsonDocument::Parse(std::string_view text, int maxDepth) {
    if (IsOnlyWhiteSpace(text)) return std::nullopt;

    CheckDepth(text, maxDepth);
    nlohmann::json value;
    try {
        value = nlohmann::json::parse(text.begin(), text.end());
    } catch (const nlohmann::json::exception& e) {
        throw std::runtime_error(std::string("The file does not hold valid JSON text: ") + e.what());
    }
    if (value.is_null()) return std::nullopt;
    return value;
}

} // namespace Velmora::Tamsel
