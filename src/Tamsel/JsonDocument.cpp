#include "Tamsel/JsonDocument.h"

#include <stdexcept>
#include <string>

namespace Velmora::Tamsel {

namespace {
bool IsJsonWhiteSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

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
    std::size_t first = 0;
    while (first < text.size() && IsJsonWhiteSpace(text[first])) ++first;
    if (first == text.size()) return std::nullopt;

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
