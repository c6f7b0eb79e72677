#pragma once
#include <cstddef>
#include <string>

namespace Velmora::Shared {

// Text equality code point by code point after upper-casing each one (locale-independent),
// so "Photo.JPG" and "photo.jpg" are one key. Usable as both hash and key-equal of
// unordered maps.
class OrdinalIgnoreCaseComparer {
public:
    bool operator()(const std::string& a, const std::string& b) const;
    std::size_t operator()(const std::string& text) const;
    // The upper-cased form the comparison uses.
    static std::string Fold(const std::string& text);
};

} // namespace Velmora::Shared
