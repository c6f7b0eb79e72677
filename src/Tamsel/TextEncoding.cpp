#include "Tamsel/TextEncoding.h"

#include "Platform/Storage/ByteOrderMark.h"

#include <stdexcept>

namespace Velmora::Tamsel {

namespace {
// Invalid bytes of file names travel through the JSON parser, which takes UTF-8 only, as
// code points of the last private-use block: byte b as U+10FF00 + b (b is 0x80 to 0xFF), and
// a real code point of that block as U+10FF00 followed by U+10FF00 + its low byte.
constexpr unsigned long EscapeBase = 0x10FF00;

// How many bytes the protected form adds: 3 for an invalid byte (1 becomes 4), 4 for a
// code point of the block (4 become 8).
std::size_t ProtectionGrowth(std::string_view text) {
    std::size_t growth = 0;
    for (std::size_t i = 0; i < text.size();) {
        if (static_cast<unsigned char>(text[i]) < 0x80) {
            ++i;
            continue;
        }
        std::size_t len = 0;
        const long cp = TextEncoding::DecodeOne(text, i, len);
        if (cp < 0) growth += 3;
        else if (static_cast<unsigned long>(cp) >= EscapeBase) growth += 4;
        i += len;
    }
    return growth;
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

void TextEncoding::AppendUtf8(std::string& out, unsigned long cp) { Platform::Storage::ByteOrderMark::AppendUtf8(out, cp); }

std::optional<std::string> TextEncoding::ProtectInvalidBytes(std::string_view text, std::size_t maxGrowth) {
    const std::size_t growth = ProtectionGrowth(text);
    if (growth == 0) return std::nullopt;
    if (growth > maxGrowth) {
        throw std::runtime_error("The file's text holds more bytes that are not UTF-8 than its file names can have.");
    }
    std::string out;
    out.reserve(text.size() + growth);
    for (std::size_t i = 0; i < text.size();) {
        std::size_t len = 0;
        const long cp = DecodeOne(text, i, len);
        if (cp < 0) {
            AppendUtf8(out, EscapeBase + static_cast<unsigned char>(text[i]));
        } else if (static_cast<unsigned long>(cp) >= EscapeBase) {
            AppendUtf8(out, EscapeBase);
            AppendUtf8(out, EscapeBase + (static_cast<unsigned long>(cp) & 0xFF));
        } else {
            out.append(text, i, len);
        }
        i += len;
    }
    return out;
}

void TextEncoding::RestoreInvalidBytes(std::string& text) {
    // Every code point of the block starts with F4 8F BC to F4 8F BF.
    if (text.find("\xF4\x8F") == std::string::npos) return;
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        std::size_t len = 0;
        const long cp = DecodeOne(text, i, len);
        if (cp >= 0 && static_cast<unsigned long>(cp) >= EscapeBase) {
            const unsigned long low = static_cast<unsigned long>(cp) & 0xFF;
            if (low >= 0x80) {
                out.push_back(static_cast<char>(low));
                i += len;
                continue;
            }
            if (low == 0 && i + len < text.size()) {
                std::size_t nextLen = 0;
                const long next = DecodeOne(text, i + len, nextLen);
                if (next >= 0 && static_cast<unsigned long>(next) >= EscapeBase) {
                    AppendUtf8(out, static_cast<unsigned long>(next));
                    i += len + nextLen;
                    continue;
                }
            }
        }
        out.append(text, i, len);
        i += len;
    }
    text = std::move(out);
}

} // namespace Velmora::Tamsel
