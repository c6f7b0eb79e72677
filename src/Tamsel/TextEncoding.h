#pragma once
#include <string>
#include <string_view>

namespace Velmora::Tamsel {

// Byte-level text handling of the stored files: everything is UTF-8 inside the program.
class TextEncoding {
public:
    // Bytes of a file as UTF-8 text: a byte-order mark (UTF-8, UTF-16 or UTF-32, either byte
    // order) selects the encoding and is dropped; without one the bytes are UTF-8.
    // Malformed sequences become U+FFFD, as a text reader would give them.
    static std::string DecodeWithByteOrderMark(std::string bytes);

    // The text with every malformed UTF-8 sequence replaced by U+FFFD, so that what is
    // written can always be read back. Valid text is returned unchanged.
    static std::string ToValidUtf8(std::string text);

    // Decodes one UTF-8 sequence at text[pos]; returns its code point and sets length, or
    // returns -1 with length 1 for a malformed byte.
    static long DecodeOne(std::string_view text, std::size_t pos, std::size_t& length);

    static void AppendUtf8(std::string& out, unsigned long codePoint);
};

} // namespace Velmora::Tamsel
