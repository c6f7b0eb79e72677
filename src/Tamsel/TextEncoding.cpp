#include "Tamsel/TextEncoding.h"

namespace Velmora::Tamsel {

namespace {
constexpr unsigned long Replacement = 0xFFFD;

bool IsValidUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t len = 0;
        if (TextEncoding::DecodeOne(text, i, len) < 0) return false;
        i += len;
    }
    return true;
}

// UTF-16 or UTF-32 code units of the given width and byte order, as UTF-8.
std::string DecodeUnits(std::string_view bytes, int width, bool bigEndian) {
    std::string out;
    out.reserve(bytes.size());
    auto unitAt = [&](std::size_t pos) {
        unsigned long v = 0;
        for (int k = 0; k < width; ++k) {
            auto b = static_cast<unsigned char>(bytes[pos + (bigEndian ? k : width - 1 - k)]);
            v = (v << 8) | b;
        }
        return v;
    };
    std::size_t i = 0;
    const std::size_t whole = bytes.size() - bytes.size() % width;
    while (i < whole) {
        unsigned long u = unitAt(i);
        i += width;
        if (width == 2 && u >= 0xD800 && u <= 0xDBFF) {
            if (i < whole) {
                unsigned long low = unitAt(i);
                if (low >= 0xDC00 && low <= 0xDFFF) {
                    i += width;
                    TextEncoding::AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
                    continue;
                }
            }
            TextEncoding::AppendUtf8(out, Replacement);
        } else if ((u >= 0xD800 && u <= 0xDFFF) || u > 0x10FFFF) {
            TextEncoding::AppendUtf8(out, Replacement);
        } else {
            TextEncoding::AppendUtf8(out, u);
        }
    }
    if (whole != bytes.size()) TextEncoding::AppendUtf8(out, Replacement);
    return out;
}
} // namespace

long TextEncoding::DecodeOne(std::string_view text, std::size_t pos, std::size_t& length) {
    length = 1;
    auto c = static_cast<unsigned char>(text[pos]);
    if (c < 0x80) return c;
    std::size_t need;
    unsigned long cp;
    unsigned long min;
    if (c >= 0xC2 && c <= 0xDF) {
        need = 1, cp = c & 0x1F, min = 0x80;
    } else if (c >= 0xE0 && c <= 0xEF) {
        need = 2, cp = c & 0x0F, min = 0x800;
    } else if (c >= 0xF0 && c <= 0xF4) {
        need = 3, cp = c & 0x07, min = 0x10000;
    } else {
        return -1;
    }
    if (pos + need >= text.size()) return -1;
    for (std::size_t k = 1; k <= need; ++k) {
        auto b = static_cast<unsigned char>(text[pos + k]);
        if ((b & 0xC0) != 0x80) return -1;
        cp = (cp << 6) | (b & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return -1;
    length = need + 1;
    return static_cast<long>(cp);
}

void TextEncoding::AppendUtf8(std::string& out, unsigned long cp) {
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

std::string TextEncoding::ToValidUtf8(std::string text) {
    if (IsValidUtf8(text)) return text;
    std::string out;
    out.reserve(text.size() + 16);
    for (std::size_t i = 0; i < text.size();) {
        std::size_t len = 0;
        long cp = DecodeOne(text, i, len);
        if (cp < 0) {
            AppendUtf8(out, Replacement);
        } else {
            out.append(text, i, len);
        }
        i += len;
    }
    return out;
}

std::string TextEncoding::DecodeWithByteOrderMark(std::string bytes) {
    auto starts = [&](std::string_view mark) { return std::string_view(bytes).substr(0, mark.size()) == mark; };
    using namespace std::string_view_literals;
    if (starts("\xEF\xBB\xBF"sv)) return ToValidUtf8(bytes.erase(0, 3));
    if (starts("\x00\x00\xFE\xFF"sv)) return DecodeUnits(std::string_view(bytes).substr(4), 4, true);
    if (starts("\xFF\xFE\x00\x00"sv)) return DecodeUnits(std::string_view(bytes).substr(4), 4, false);
    if (starts("\xFE\xFF"sv)) return DecodeUnits(std::string_view(bytes).substr(2), 2, true);
    if (starts("\xFF\xFE"sv)) return DecodeUnits(std::string_view(bytes).substr(2), 2, false);
    return ToValidUtf8(std::move(bytes));
}

} // namespace Velmora::Tamsel
