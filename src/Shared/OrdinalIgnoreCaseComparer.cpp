/*
 * Folds text to an upper-cased form and derives both equality and hash from it, so keys that match
 * also share a hash. Pure ASCII text takes a short route in Fold; other text is decoded from
 * UTF-8, upper-cased through one shared locale object and encoded again. A byte that starts no
 * complete sequence is copied as it is.
 */
#include "Shared/OrdinalIgnoreCaseComparer.h"

#include <clocale>
#include <cwctype>
#include <functional>
#include <locale.h>

namespace Velmora::Shared {

namespace {

// Created once, on first use, and kept for the life of the process. Where "C.UTF-8" is not
// installed the "C" locale stands in; both sides of a comparison still fold by the same rules.
locale_t Utf8Locale() {
    static locale_t loc = [] {
        locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
        return l ? l : newlocale(LC_CTYPE_MASK, "C", static_cast<locale_t>(0));
    }();
    return loc;
}

// Appends the UTF-8 form of code point cp.
void Put(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

} // namespace

std::string OrdinalIgnoreCaseComparer::Fold(const std::string& text) {
    // Most names are ASCII: upper-cased in place, without decoding.
    bool ascii = true;
    for (char ch : text)
        if (static_cast<unsigned char>(ch) >= 0x80) {
            ascii = false;
            break;
        }
    if (ascii) {
        std::string out = text;
        for (auto& ch : out)
            if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 32);
        return out;
    }
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            out += static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
            ++i;
            continue;
        }
        int len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 0;
        if (len == 0 || i + static_cast<std::size_t>(len) > text.size()) {
            out += static_cast<char>(c); // not valid UTF-8: keep the byte as it is
            ++i;
            continue;
        }
        // The mask strips the length bits of the lead byte. For C3 A9, len is 2, C3 & 1F gives 3,
        // and (3 << 6) | 29 gives E9; its upper case C9 is written as C3 89.
        char32_t cp = c & (0x7F >> len);
        bool valid = true;
        for (int k = 1; k < len; ++k) {
            auto cc = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
            if ((cc & 0xC0) != 0x80) valid = false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        if (!valid) {
            out += static_cast<char>(c);
            // Steps over the lead byte only, so the bytes after it are read afresh: C3 61 becomes
            // C3 41.
            ++i;
            continue;
        }
        auto upper = static_cast<char32_t>(towupper_l(static_cast<wint_t>(cp), Utf8Locale()));
        Put(out, upper);
        i += static_cast<std::size_t>(len);
    }
    return out;
}

bool OrdinalIgnoreCaseComparer::operator()(const std::string& a, const std::string& b) const {
    // Identical texts fold identically, so the first test only saves two folds.
    return a == b || Fold(a) == Fold(b);
}

std::size_t OrdinalIgnoreCaseComparer::operator()(const std::string& text) const {
    // Must hash the same form that equality compares, or an unordered map would miss matching
    // keys.
    return std::hash<std::string>{}(Fold(text));
}

} // namespace Velmora::Shared
