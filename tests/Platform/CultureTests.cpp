#include "Platform/Culture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

#include <string>
#include <string_view>
#include <vector>

using namespace Velmora;

namespace {

int Sign(long long v) { return (v > 0) - (v < 0); }

} // namespace

// Ranks must order texts exactly as Compare does, ties included, in a linguistic culture and
// in the C culture alike: letter case, accents, digits, characters the collator ignores,
// texts outside the basic plane beside private-use ones, broken UTF-8, embedded NULs.
TEST(CultureTest, RanksOrderTextsExactlyAsCompareDoes) {
    using namespace std::string_literals;
    const std::vector<std::string> texts = {
        "", "a", "A", "b", "B", "\xC3\xA4", "\xC3\x84", "ae", "z", "Z", "\xC3\xA9", "e", "E", "10", "9", "file10.txt",
        "file9.txt", "\xC3\x9F", "ss", "\xE2\x80\x8B", "\xE2\x80\x8B" "a", "a\xE2\x80\x8B", "\x01", "\xF0\x9F\x98\x80",
        "\xEE\x80\x80", "\xEF\xBF\xBD", "\xFF", "\xC3", "a\0b"s, "a\0c"s, "x-y", "xy", "x y", "-", " ", "a\xF0\x9F\x98\x80",
        "photo.JPG", "photo.jpg", "Photo.jpg", "a", "B", "" // repeats rank as their first copies
    };
    const std::vector<std::string_view> views(texts.begin(), texts.end());
    for (const char* culture : {"en-US", "de-DE", "sv-SE", "C"}) {
        Platform::Culture::SetCurrentForTests(culture);
        const auto ranks = Platform::Culture::Ranks(views);
        ASSERT_EQ(ranks.size(), texts.size());
        for (std::size_t i = 0; i < texts.size(); ++i)
            for (std::size_t j = 0; j < texts.size(); ++j)
                EXPECT_EQ(Sign(static_cast<long long>(ranks[i]) - static_cast<long long>(ranks[j])),
                          Sign(Platform::Culture::Compare(texts[i], texts[j])))
                    << culture << ": " << i << " \"" << texts[i] << "\" against " << j << " \"" << texts[j] << "\"";
    }
    Platform::Culture::SetCurrentForTests("");
    EXPECT_TRUE(Platform::Culture::Ranks({}).empty());
}

// Many texts are ranked in slices by several threads and merged: the ranks in order must
// still be Compare's order, with texts shared between slices ranked alike.
TEST(CultureTest, ManyTextsRankedInSlicesKeepCompareOrder) {
    const std::vector<std::string> stems = {"", "a", "B", "\xC3\xA4", "ae", "\xE2\x80\x8B", "\xF0\x9F\x98\x80",
                                            "\xEE\x80\x80", "\xFF", "Photo", "photo", "x-y", "xy"};
    std::vector<std::string> texts;
    for (std::size_t i = 0; i < 150000; ++i) {
        const auto n = (i * 7919) % 40000; // every value several times, far apart
        texts.push_back(stems[n % stems.size()] + std::to_string(n / stems.size()) + stems[(n / 7) % stems.size()]);
    }
    const std::vector<std::string_view> views(texts.begin(), texts.end());
    for (const char* culture : {"en-US", "C"}) {
        Platform::Culture::SetCurrentForTests(culture);
        const auto ranks = Platform::Culture::Ranks(views);
        ASSERT_EQ(ranks.size(), texts.size());
        std::vector<std::size_t> order(texts.size());
        std::iota(order.begin(), order.end(), 0);
        std::sort(order.begin(), order.end(), [&](auto a, auto b) { return ranks[a] < ranks[b]; });
        for (std::size_t k = 1; k < order.size(); ++k) {
            const auto a = order[k - 1], b = order[k];
            const int compared = Platform::Culture::Compare(texts[a], texts[b]);
            ASSERT_EQ(ranks[a] == ranks[b], compared == 0) << culture << ": \"" << texts[a] << "\", \"" << texts[b] << "\"";
            ASSERT_LE(compared, 0) << culture << ": \"" << texts[a] << "\", \"" << texts[b] << "\"";
        }
    }
    Platform::Culture::SetCurrentForTests("");
}
