#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace Velmora::Tamsel {

// Byte-level text handling of the stored files: everything is UTF-8 inside the program.
class TextEncoding {
public:
    // The text with its invalid UTF-8 bytes turned into valid code points that
    // RestoreInvalidBytes turns back, so a JSON parser accepts it; nothing when the text
    // needs no change. Throws std::runtime_error when the protected form would be more than
    // maxGrowth bytes longer, before it is built.
    static std::optional<std::string> ProtectInvalidBytes(std::string_view text, std::size_t maxGrowth);
    static void RestoreInvalidBytes(std::string& text);

    // Decodes one UTF-8 sequence at text[pos]; returns its code point and sets length, or
    // returns -1 with length 1 for a malformed byte.
    static long DecodeOne(std::string_view text, std::size_t pos, std::size_t& length);

    static void AppendUtf8(std::string& out, unsigned long codePoint);
};

} // namespace Velmora::Tamsel
