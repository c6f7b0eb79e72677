/*
 * Picks a decoder from a text's leading bytes. Decode strips the mark and either returns the
 * remaining bytes or sends them through DecodeUnits, which assembles code units, joins surrogate
 * pairs and emits each code point with AppendUtf8.
 */
#include "Platform/Storage/ByteOrderMark.h"

#include <string_view>

namespace Velmora::Platform::Storage {

namespace {
constexpr unsigned long Replacement = 0xFFFD;

// UTF-16 or UTF-32 code units of the given width and byte order, as UTF-8.
std::string DecodeUnits(std::string_view bytes, int width, bool bigEndian) {
    std::string out;
    out.reserve(bytes.size());
    auto unitAt = [&](std::size_t pos) {
        unsigned long v = 0;
        for (int k = 0; k < width; ++k) {
            // Takes the most significant byte first in either order: little-endian 41 00 is read
            // as 00, then 41, giving 0x41.
            auto b = static_cast<unsigned char>(bytes[pos + (bigEndian ? k : width - 1 - k)]);
            v = (v << 8) | b;
        }
        return v;
    };
    std::size_t i = 0;
    // Length rounded down to full units, so unitAt never reads past the end: 7 bytes of width 2
    // give 6.
    const std::size_t whole = bytes.size() - bytes.size() % width;
    while (i < whole) {
        unsigned long u = unitAt(i);
        i += width;
        if (width == 2 && u >= 0xD800 && u <= 0xDBFF && i < whole) {
            unsigned long low = unitAt(i);
            // Only a matching low surrogate is consumed. Otherwise the high one becomes U+FFFD
            // below and the following unit is decoded on its own in the next round.
            if (low >= 0xDC00 && low <= 0xDFFF) {
                i += width;
                // Each surrogate carries 10 bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
                // 0x1F600.
                ByteOrderMark::AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
                continue;
            }
        }
        ByteOrderMark::AppendUtf8(out, (u >= 0xD800 && u <= 0xDFFF) || u > 0x10FFFF ? Replacement : u);
    }
    // Leftover bytes too few for a unit become a single U+FFFD, however many there are.
    if (whole != bytes.size()) ByteOrderMark::AppendUtf8(out, Replacement);
    return out;
}
} // namespace

// Does not check its input: the caller must exclude surrogates and values above 0x10FFFF, as
// DecodeUnits does. The lead byte holds the top bits and each following byte six more, so 0x20AC
// becomes E2 82 AC.
void ByteOrderMark::AppendUtf8(std::string& out, unsigned long cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

std::string ByteOrderMark::Decode(std::string bytes) {
    using namespace std::string_view_literals;
    const std::string_view view(bytes);
    // The marks need the sv suffix because some contain zero bytes, at which a plain C string
    // would end. A text shorter than the mark simply does not match.
    auto starts = [&](std::string_view mark) { return view.substr(0, mark.size()) == mark; };
    if (starts("\xEF\xBB\xBF"sv)) return bytes.erase(0, 3);
    // The UTF-32 marks first: the little-endian one begins like the UTF-16 one.
    if (starts("\x00\x00\xFE\xFF"sv)) return DecodeUnits(view.substr(4), 4, true);
    if (starts("\xFF\xFE\x00\x00"sv)) return DecodeUnits(view.substr(4), 4, false);
    if (starts("\xFE\xFF"sv)) return DecodeUnits(view.substr(2), 2, true);
    if (starts("\xFF\xFE"sv)) return DecodeUnits(view.substr(2), 2, false);
    return bytes;
}

} // namespace Velmora::Platform::Storage
