#include "Services/TextKeyTable.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

using Velmora::Services::TextKeyTable;

namespace {

// Keys that differ only in length, in a NUL byte, or in one late byte, plus keys longer than
// a text block can share: each must stay a key of its own.
TEST(TextKeyTableTest, KeysCloseToEachOtherStayApart) {
    const std::string nul("a\0b", 3);
    const std::string huge(300000, 'x');
    std::string hugeOther = huge;
    hugeOther.back() = 'y';
    const std::vector<std::string> keys{"", "a", "ab", "abc", "A", nul, std::string("a\0c", 3), huge, hugeOther,
                                        huge + "x", "12FILE.TXT", "1FILE.TXT", "2FILE.TXT"};
    TextKeyTable<int> table;
    for (std::size_t n = 0; n < keys.size(); ++n) {
        auto [held, added] = table.TryEmplace(keys[n], static_cast<int>(n));
        ASSERT_TRUE(added) << n;
        EXPECT_EQ(*held, static_cast<int>(n));
    }
    EXPECT_EQ(table.size(), keys.size());
    for (std::size_t n = 0; n < keys.size(); ++n) {
        auto [held, added] = table.TryEmplace(keys[n], -1);
        EXPECT_FALSE(added) << n;
        EXPECT_EQ(*held, static_cast<int>(n)) << n;
        ASSERT_NE(table.Find(keys[n]), nullptr);
        EXPECT_EQ(*table.Find(keys[n]), static_cast<int>(n));
    }
    EXPECT_EQ(table.Find("abcd"), nullptr);
    EXPECT_EQ(table.Find(std::string("a\0", 2)), nullptr);
}

// Enough keys to grow the slots many times and fill several text blocks and entry chunks:
// every key keeps its first value at the address it was given, as a standard map would.
TEST(TextKeyTableTest, ManyKeysMatchAStandardMapAndKeepTheirPlaces) {
    TextKeyTable<std::pair<std::uint64_t, std::uint32_t>> table;
    std::unordered_map<std::string, std::pair<const std::pair<std::uint64_t, std::uint32_t>*, std::uint32_t>> expected;
    for (std::uint32_t n = 0; n < 200000; ++n) {
        // Every fifth key repeats an earlier one.
        const auto k = n % 5 == 4 ? n / 3 : n;
        const auto key = std::to_string(k % 977) + "NAME-" + std::to_string(k) + std::string(k % 40, 'Z');
        auto [held, added] = table.TryEmplace(key, {k, n});
        auto [it, fresh] = expected.try_emplace(key, held, n);
        ASSERT_EQ(added, fresh) << key;
        EXPECT_EQ(held, it->second.first) << key;
    }
    EXPECT_EQ(table.size(), expected.size());
    for (const auto& [key, place] : expected) {
        const auto* found = table.Find(key);
        ASSERT_EQ(found, place.first) << key;
        EXPECT_EQ(found->second, place.second) << key;
    }

    auto moved = std::exchange(table, {});
    EXPECT_TRUE(table.empty());
    EXPECT_EQ(table.Find(expected.begin()->first), nullptr);
    EXPECT_EQ(moved.size(), expected.size());
    EXPECT_EQ(moved.Find(expected.begin()->first), expected.begin()->second.first);
    moved.clear();
    EXPECT_TRUE(moved.empty());
    EXPECT_TRUE(moved.TryEmplace(expected.begin()->first, {}).second);
}

} // namespace
