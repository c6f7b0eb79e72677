#pragma once
#include <string>

namespace Velmora::Platform::Storage {

// The one reader of a text file's byte-order mark.
class ByteOrderMark {
public:
    // A file's bytes as the program's text: a UTF-16 or UTF-32 mark (either byte order)
    // selects that encoding, decoded to UTF-8 with U+FFFD for each malformed unit; a UTF-8
    // mark is dropped. UTF-8 bytes are kept as they stand, invalid ones included, because
    // a Linux file name inside the text is bytes that must reach the disk unchanged.
    static std::string Decode(std::string bytes);

    // Appends the UTF-8 form of one code point.
    static void AppendUtf8(std::string& out, unsigned long codePoint);
};

} // namespace Velmora::Platform::Storage
