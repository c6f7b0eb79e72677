#include "Tamsel/JsonDocument.h"

#include "Tamsel/TextEncoding.h"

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
// The library's document builder, stopped once the document would hold more than
// MaxValues values.
class CountingBuilder {
public:
    using Json = nlohmann::json;
    explicit CountingBuilder(Json& result) : dom_(result, true) {}

    bool null() { return Count() && dom_.null(); }
    bool boolean(bool v) { return Count() && dom_.boolean(v); }
    bool number_integer(Json::number_integer_t v) { return Count() && dom_.number_integer(v); }
    bool number_unsigned(Json::number_unsigned_t v) { return Count() && dom_.number_unsigned(v); }
    bool number_float(Json::number_float_t v, const Json::string_t& s) { return Count() && dom_.number_float(v, s); }
    bool string(Json::string_t& v) { return Count() && dom_.string(v); }
    bool binary(Json::binary_t& v) { return Count() && dom_.binary(v); }
    bool start_object(std::size_t n) { return Count() && dom_.start_object(n); }
    bool key(Json::string_t& v) { return dom_.key(v); }
    bool end_object() { return dom_.end_object(); }
    bool start_array(std::size_t n) { return Count() && dom_.start_array(n); }
    bool end_array() { return dom_.end_array(); }
    template <class Exception>
    bool parse_error(std::size_t position, const std::string& token, const Exception& e) {
        return dom_.parse_error(position, token, e);
    }
    bool TooMany() const { return tooMany_; }

private:
    bool Count() {
        if (++values_ > JsonDocument::MaxValues) tooMany_ = true;
        return !tooMany_;
    }
    nlohmann::detail::json_sax_dom_parser<Json> dom_;
    std::uint64_t values_ = 0;
    bool tooMany_ = false;
};
} // namespace

std::optional<nlohmann::json> JsonDocument::Parse(std::string_view text, int maxDepth, bool& bytesProtected) {
    bytesProtected = false;
    if (IsOnlyWhiteSpace(text)) return std::nullopt;

    CheckDepth(text, maxDepth);
    // File names that are not UTF-8 are short; a text full of such bytes is not a file
    // of this program, and its protected form would take four times its size.
    const auto protectedText = TextEncoding::ProtectInvalidBytes(text, 8u << 20);
    if (protectedText) {
        text = *protectedText;
        bytesProtected = true;
    }
    // Every object, array and plain value the document holds costs memory many times its
    // few bytes of text, so their number is bounded while the document is built.
    nlohmann::json value;
    CountingBuilder builder(value);
    bool parsed = false;
    try {
        parsed = nlohmann::json::sax_parse(text.begin(), text.end(), &builder);
    } catch (const nlohmann::json::exception& e) {
        throw std::runtime_error(std::string("The file does not hold valid JSON text: ") + e.what());
    }
    if (builder.TooMany()) {
        throw std::runtime_error("The file's JSON text holds more than the " + std::to_string(MaxValues) +
                                 " objects, lists and values its content can have.");
    }
    if (!parsed) throw std::runtime_error("The file does not hold valid JSON text.");
    if (value.is_null()) return std::nullopt;
    return value;
}

} // namespace Velmora::Tamsel
