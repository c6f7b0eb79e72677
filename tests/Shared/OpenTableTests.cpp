#include "Shared/HashMix.h"
#include "Shared/OpenTable.h"
#include "Shared/TextBlocks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

using Velmora::Shared::MixBits;
using Velmora::Shared::OpenTable;
using Velmora::Shared::TextBlocks;

namespace {

// A 64-bit key (never 0) and its value, as the tables of the walk hold them.
struct Slot {
    std::uint64_t Key = 0; // 0: free
    std::uint32_t Value = 0;
};
struct IsFree {
    bool operator()(const Slot& slot) const { return slot.Key == 0; }
};
using Table = OpenTable<Slot, IsFree>;

// The value held for key, adding value when none was, as a grown table is used.
std::pair<std::uint32_t, bool> TryAdd(Table& table, std::size_t (*hash)(std::uint64_t), bool growFrom,
                                      std::vector<Slot>& order, std::uint64_t key, std::uint32_t value) {
    if (table.Full()) {
        if (growFrom) {
            // Given again in the order added, as the text-key table does.
            table.GrowFrom([&](const auto& place) {
                for (const auto& held : order) place(hash(held.Key), held);
            });
        } else {
            table.Grow([&](const Slot& s) { return hash(s.Key); });
        }
    }
    auto& slot = table.Probe(hash(key), [key](const Slot& s) { return s.Key == key; });
    if (slot.Key != 0) return {slot.Value, false};
    slot = {key, value};
    table.Added();
    order.push_back(slot);
    return {value, true};
}

// Hashes from well spread to every key on one home: the probe must wrap round the end of the
// slots and step over long runs of held slots, and growth must keep every key findable.
TEST(OpenTableTest, GrownTablesMatchAStandardMapWhateverTheHash) {
    struct Case {
        const char* Name;
        std::size_t (*Hash)(std::uint64_t);
        std::uint32_t Keys;
    };
    const std::vector<Case> cases{
        {"mixed", [](std::uint64_t k) { return static_cast<std::size_t>(MixBits(k)); }, 100000},
        {"plain", [](std::uint64_t k) { return static_cast<std::size_t>(k); }, 100000},
        {"high bits only", [](std::uint64_t k) { return static_cast<std::size_t>(k << 40); }, 3000},
        {"one home at the end", [](std::uint64_t) { return ~std::size_t{0}; }, 3000},
    };
    for (const auto& c : cases) {
        for (const bool growFrom : {false, true}) {
            SCOPED_TRACE(std::string(c.Name) + (growFrom ? ", grown from the caller's order" : ""));
            Table table;
            EXPECT_EQ(table.Find(1, [](const Slot&) { return true; }), nullptr);
            std::unordered_map<std::uint64_t, std::uint32_t> expected;
            std::vector<Slot> order;
            for (std::uint32_t n = 0; n < c.Keys; ++n) {
                // Every fourth key repeats an earlier one.
                const std::uint64_t key = (n % 4 == 3 ? n / 2 : n) * 7919 + 1;
                const auto [value, added] = TryAdd(table, c.Hash, growFrom, order, key, n);
                const auto [it, fresh] = expected.try_emplace(key, n);
                ASSERT_EQ(added, fresh) << key;
                ASSERT_EQ(value, it->second) << key;
                ASSERT_LE(table.size() * 4, table.SlotCount() * 3);
            }
            EXPECT_EQ(table.size(), expected.size());
            for (const auto& [key, value] : expected) {
                const auto* found = std::as_const(table).Find(c.Hash(key), [key = key](const Slot& s) { return s.Key == key; });
                ASSERT_NE(found, nullptr) << key;
                EXPECT_EQ(found->Value, value) << key;
            }
            EXPECT_EQ(table.Find(c.Hash(2), [](const Slot& s) { return s.Key == 2; }), nullptr);
        }
    }
}

// A table made once for a number of keys is never grown: it has room for them all, and holds
// them all even when they share one home.
TEST(OpenTableTest, ATableMadeForItsKeysHoldsThemAll) {
    for (const auto& [keys, slots] : std::vector<std::pair<std::size_t, std::size_t>>{{0, 16}, {1, 16}, {11, 16}, {12, 32}, {1000, 2048}, {1365, 2048}, {1366, 4096}}) {
        auto table = Table::ForKeys(keys);
        EXPECT_EQ(table.SlotCount(), slots) << keys;
        for (std::uint64_t k = 1; k <= keys; ++k) {
            auto& slot = table.Probe(5, [k](const Slot& s) { return s.Key == k; });
            ASSERT_EQ(slot.Key, 0u) << k;
            slot = {k, static_cast<std::uint32_t>(k)};
            table.Added();
        }
        for (std::uint64_t k = 1; k <= keys; ++k)
            ASSERT_EQ(table.Probe(5, [k](const Slot& s) { return s.Key == k; }).Value, k);
        EXPECT_EQ(table.size(), keys);
    }

    auto table = Table::ForKeys(4);
    table.Probe(3, [](const Slot&) { return false; }) = {9, 9};
    table.Added();
    auto moved = std::move(table);
    EXPECT_TRUE(table.empty());
    EXPECT_EQ(table.SlotCount(), 0u);
    EXPECT_EQ(table.Find(3, [](const Slot&) { return true; }), nullptr);
    EXPECT_EQ(moved.size(), 1u);
    EXPECT_EQ(moved.Find(3, [](const Slot& s) { return s.Key == 9; })->Value, 9u);
}

// Texts of every length around the block's size and its quarter, many blocks of them: each
// copy is whole, at its own address, and stays so while more are added and after a move.
TEST(TextBlocksTest, CopiesStayWholeAndInPlaceAcrossBlocks) {
    constexpr std::size_t Block = std::size_t{1} << 20;
    std::vector<std::string> texts{"", "a", std::string("a\0b", 3)};
    for (const auto size : {Block / 4 - 1, Block / 4, Block / 4 + 1, Block - 1, Block, Block + 1})
        texts.push_back(std::string(size, static_cast<char>('A' + size % 26)));
    // Short texts filling many blocks, some exactly to their end.
    for (std::size_t n = 0; n < 40000; ++n) texts.push_back(std::to_string(n) + std::string(n % 97, 'p'));
    for (std::size_t n = 0; n < 8; ++n) texts.push_back(std::string(Block / 4 - n, 'q'));

    TextBlocks blocks;
    std::vector<std::string_view> copies;
    for (const auto& text : texts) {
        copies.push_back(blocks.Copy(text));
        ASSERT_NE(copies.back().data(), nullptr);
        ASSERT_NE(copies.back().data(), text.data());
    }
    auto moved = std::move(blocks);
    EXPECT_EQ(blocks.Copy("after"), "after");
    for (std::size_t n = 0; n < texts.size(); ++n) ASSERT_EQ(copies[n], texts[n]) << n;
}

} // namespace
