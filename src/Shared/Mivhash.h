#pragma once
#include <cstddef>
#include <cstdint>
#include <span>

namespace Velmora::Shared {

// The 32-bit xxHash digest (XXH32), in one call or incrementally.
class Mivhash {
public:
    static constexpr std::uint32_t PRIME32_1 = 2654435761U;
    static constexpr std::uint32_t PRIME32_2 = 2246822519U;
    static constexpr std::uint32_t PRIME32_3 = 3266489917U;
    static constexpr std::uint32_t PRIME32_4 = 668265263U;
    static constexpr std::uint32_t PRIME32_5 = 374761393U;

    struct MV_State {
        std::uint64_t total_len = 0;
        std::uint32_t seed = 0;
        std::uint32_t v1 = 0;
        std::uint32_t v2 = 0;
        std::uint32_t v3 = 0;
        std::uint32_t v4 = 0;
        std::int32_t memSize = 0;
        std::uint8_t memory[16] = {};
    };

    // The digest of the first len bytes of buf; len -1 means the whole buffer. A length
    // below -1 or beyond the buffer is an argument error.
    static std::uint32_t CalculateHash(std::span<const std::uint8_t> buf, std::int32_t len = -1,
                                       std::uint32_t seed = 0);

    void Init(std::uint32_t seed);
    // Adds len bytes of input (-1: all of it); false when len is out of range.
    bool Update(std::span<const std::uint8_t> input, std::int32_t len = -1);
    // The digest of everything added since Init; the state is left unchanged.
    std::uint32_t Digest() const;

private:
    MV_State state_;
};

} // namespace Velmora::Shared
