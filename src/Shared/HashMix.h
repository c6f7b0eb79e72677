#pragma once

#include <cstdint>

namespace Velmora::Shared {

// A 64-bit number's bits spread over the whole word (the splitmix64 finalizer), so keys that
// differ only in a few bits land far apart in an open-addressed table.
constexpr std::uint64_t MixBits(std::uint64_t x) {
    x ^= x >> 30;
    x *= 0xbf58476d1ce4e5b9ULL;
    x ^= x >> 27;
    x *= 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
}

} // namespace Velmora::Shared
