/*
 * Checks a 32-bit hash in both its forms against known digests and against the xxHash library's
 * XXH32. The one-shot form takes a span, a length and a seed, where -1 stands for the whole span.
 * The incremental form takes Init(), then Update() for each piece, then Digest().
 */
#include "Shared/Mivhash.h"

#include <gtest/gtest.h>
#include <xxhash.h>

#include <random>
#include <string_view>
#include <vector>

using Velmora::Shared::Mivhash;

namespace {
std::span<const std::uint8_t> Bytes(std::string_view s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}
} // namespace

TEST(Mivhash, PublishedValues) {
    EXPECT_EQ(Mivhash::CalculateHash(Bytes(""), -1, 0), 0x02CC5D05U);
    EXPECT_EQ(Mivhash::CalculateHash(Bytes("abc"), -1, 0), 0x32D153FFU);
    // An explicit length takes only the first bytes.
    EXPECT_EQ(Mivhash::CalculateHash(Bytes("abcdef"), 3, 0), 0x32D153FFU);
    // Zero is a real length, not a request for the whole span, so the digest is that of empty
    // input.
    EXPECT_EQ(Mivhash::CalculateHash(Bytes("abcdef"), 0, 0), 0x02CC5D05U);
}

TEST(Mivhash, AgreesWithLibraryForEveryLengthUpTo100) {
    std::mt19937 rng(12345);
    for (std::uint32_t seed : {0U, 1U, 0x9E3779B1U}) {
        for (int len = 0; len <= 100; ++len) {
            std::vector<std::uint8_t> buf(static_cast<std::size_t>(len));
            for (auto& b : buf) b = static_cast<std::uint8_t>(rng());
            auto expected = XXH32(buf.data(), buf.size(), seed);
            ASSERT_EQ(Mivhash::CalculateHash(buf, -1, seed), expected) << "len " << len << " seed " << seed;

            // The incremental form in uneven pieces gives the same digest.
            Mivhash inc;
            inc.Init(seed);
            std::size_t pos = 0, step = 1;
            while (pos < buf.size()) {
                auto n = std::min(step, buf.size() - pos);
                ASSERT_TRUE(inc.Update(std::span(buf).subspan(pos, n)));
                pos += n;
                // The piece sizes run 1, 4, 13, 17, 6, 19 and stay within 1 to 23, so pieces fall
                // on both sides of XXH32's 16-byte stripe and cross its edges at varying offsets.
                step = step * 3 % 23 + 1;
            }
            ASSERT_EQ(inc.Digest(), expected) << "incremental len " << len;
        }
    }
}

TEST(Mivhash, LengthOutOfRangeIsRejected) {
    EXPECT_THROW(Mivhash::CalculateHash(Bytes("abc"), 4, 0), std::out_of_range);
    EXPECT_THROW(Mivhash::CalculateHash(Bytes("abc"), -2, 0), std::out_of_range);
    Mivhash inc;
    inc.Init(0);
    EXPECT_FALSE(inc.Update(Bytes("abc"), 5));
    EXPECT_EQ(inc.Digest(), 0x02CC5D05U); // a rejected update adds nothing
}
