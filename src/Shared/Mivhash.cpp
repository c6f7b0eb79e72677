/*
 * Computes a 32-bit digest either from a whole buffer or from pieces fed in turn. Full 16-byte
 * stripes go through four running lanes, which are then merged, and the length and leftover bytes
 * are mixed in last. Both ways share the same round and finishing steps, so a change to one path
 * must be made in the other to keep their digests equal.
 */
#include "Shared/Mivhash.h"

#include <bit>
#include <cstring>
#include <stdexcept>

namespace Velmora::Shared {

namespace {

// Builds the value byte by byte, so the digest does not depend on the machine's byte order or
// alignment: bytes 01 02 00 00 give 513. Widening before the shift keeps the top byte out of a
// signed int's sign bit.
std::uint32_t ReadLE32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// The arithmetic relies on unsigned wrap-around modulo 2 to the power 32.
std::uint32_t Round(std::uint32_t acc, std::uint32_t lane) {
    acc += lane * Mivhash::PRIME32_2;
    acc = std::rotl(acc, 13);
    return acc * Mivhash::PRIME32_1;
}

// Folds the bytes left after the 16-byte stripes into the accumulated value and mixes it.
std::uint32_t Finalize(std::uint32_t h, const std::uint8_t* p, std::size_t len) {
    while (len >= 4) {
        h += ReadLE32(p) * Mivhash::PRIME32_3;
        h = std::rotl(h, 17) * Mivhash::PRIME32_4;
        p += 4;
        len -= 4;
    }
    // Takes the last one to three bytes singly, after the whole words; the order affects the
    // digest.
    while (len > 0) {
        h += static_cast<std::uint32_t>(*p) * Mivhash::PRIME32_5;
        h = std::rotl(h, 11) * Mivhash::PRIME32_1;
        ++p;
        --len;
    }
    h ^= h >> 15;
    h *= Mivhash::PRIME32_2;
    h ^= h >> 13;
    h *= Mivhash::PRIME32_3;
    h ^= h >> 16;
    return h;
}

std::size_t CheckedLength(std::span<const std::uint8_t> buf, std::int32_t len) {
    // Must come before the negative test, which would reject -1 as well.
    if (len == -1) return buf.size();
    if (len < 0 || static_cast<std::size_t>(len) > buf.size())
        throw std::out_of_range("Mivhash: length out of range of the buffer");
    return static_cast<std::size_t>(len);
}

} // namespace

std::uint32_t Mivhash::CalculateHash(std::span<const std::uint8_t> buf, std::int32_t len, std::uint32_t seed) {
    std::size_t n = CheckedLength(buf, len);
    const std::uint8_t* p = buf.data();
    const std::uint8_t* end = p + n;
    std::uint32_t h;
    if (n >= 16) {
        std::uint32_t v1 = seed + PRIME32_1 + PRIME32_2;
        std::uint32_t v2 = seed + PRIME32_2;
        std::uint32_t v3 = seed;
        std::uint32_t v4 = seed - PRIME32_1;
        // Valid only because n is at least 16. With 40 bytes the limit is offset 24, so stripes
        // run at 0 and 16 and 8 bytes remain.
        const std::uint8_t* limit = end - 16;
        do {
            v1 = Round(v1, ReadLE32(p));
            v2 = Round(v2, ReadLE32(p + 4));
            v3 = Round(v3, ReadLE32(p + 8));
            v4 = Round(v4, ReadLE32(p + 12));
            p += 16;
        } while (p <= limit);
        h = std::rotl(v1, 1) + std::rotl(v2, 7) + std::rotl(v3, 12) + std::rotl(v4, 18);
    } else {
        h = seed + PRIME32_5;
    }
    h += static_cast<std::uint32_t>(n);
    return Finalize(h, p, static_cast<std::size_t>(end - p));
}

// Call before the first Update: a fresh object's lanes are zero, not the seeded values that
// CalculateHash starts from.
void Mivhash::Init(std::uint32_t seed) {
    state_ = MV_State{};
    state_.seed = seed;
    state_.v1 = seed + PRIME32_1 + PRIME32_2;
    state_.v2 = seed + PRIME32_2;
    state_.v3 = seed;
    state_.v4 = seed - PRIME32_1;
}

bool Mivhash::Update(std::span<const std::uint8_t> input, std::int32_t len) {
    // Rejects a bad length before touching the state, so a failed call adds nothing.
    if (len < -1 || (len >= 0 && static_cast<std::size_t>(len) > input.size())) return false;
    std::size_t n = len == -1 ? input.size() : static_cast<std::size_t>(len);
    const std::uint8_t* p = input.data();
    const std::uint8_t* end = p + n;
    state_.total_len += n;

    auto mem = static_cast<std::size_t>(state_.memSize);
    // Between calls memory holds 0 to 15 bytes. With 10 held and 30 arriving, 6 complete the held
    // stripe, 16 form another and 8 are kept.
    if (mem + n < 16) {
        // An empty span may have a null pointer, which memcpy must not be given.
        if (n > 0) std::memcpy(state_.memory + mem, p, n);
        state_.memSize += static_cast<std::int32_t>(n);
        return true;
    }
    if (mem > 0) {
        std::memcpy(state_.memory + mem, p, 16 - mem);
        state_.v1 = Round(state_.v1, ReadLE32(state_.memory));
        state_.v2 = Round(state_.v2, ReadLE32(state_.memory + 4));
        state_.v3 = Round(state_.v3, ReadLE32(state_.memory + 8));
        state_.v4 = Round(state_.v4, ReadLE32(state_.memory + 12));
        p += 16 - mem;
        // Without this reset, input ending exactly on a stripe would leave used bytes to be
        // counted again by Digest.
        state_.memSize = 0;
    }
    while (end - p >= 16) {
        state_.v1 = Round(state_.v1, ReadLE32(p));
        state_.v2 = Round(state_.v2, ReadLE32(p + 4));
        state_.v3 = Round(state_.v3, ReadLE32(p + 8));
        state_.v4 = Round(state_.v4, ReadLE32(p + 12));
        p += 16;
    }
    if (p < end) {
        std::memcpy(state_.memory, p, static_cast<std::size_t>(end - p));
        state_.memSize = static_cast<std::int32_t>(end - p);
    }
    return true;
}

std::uint32_t Mivhash::Digest() const {
    std::uint32_t h;
    // A total of 16 or more means at least one stripe has reached the lanes; below that they hold
    // only starting values, so the seed is used instead.
    if (state_.total_len >= 16)
        h = std::rotl(state_.v1, 1) + std::rotl(state_.v2, 7) + std::rotl(state_.v3, 12) + std::rotl(state_.v4, 18);
    else
        h = state_.seed + PRIME32_5;
    h += static_cast<std::uint32_t>(state_.total_len);
    return Finalize(h, state_.memory, static_cast<std::size_t>(state_.memSize));
}

} // namespace Velmora::Shared
