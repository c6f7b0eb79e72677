#pragma once

#include "Shared/HashMix.h"
#include "Shared/OpenTable.h"
#include "Shared/TextBlocks.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

namespace Velmora::Services {

// A map from text keys to small values, for a walk's one entry per file: the keys are copied
// into large shared text blocks and the entries live in large chunks, so a million entries are
// a few hundred allocations rather than two million, and letting the table go frees only those.
// Keys compare byte for byte. An entry's value stays at its address until the table is cleared.
template <typename Value>
class TextKeyTable {
public:
    // The value held for key, or nullptr.
    Value* Find(std::string_view key) {
        const auto hash = Hash(key);
        const auto* slot = slots_.Find(hash, [&](std::uint32_t held) { return Matches(held, hash, key); });
        return slot ? &At(*slot - 1).Held : nullptr;
    }

    // The value held for key and false; when none was, value is held under a copy of key and
    // returned with true.
    std::pair<Value*, bool> TryEmplace(std::string_view key, const Value& value) {
        if (slots_.Full()) Grow();
        const auto hash = Hash(key);
        auto& slot = slots_.Probe(hash, [&](std::uint32_t held) { return Matches(held, hash, key); });
        if (slot != 0) return {&At(slot - 1).Held, false};
        const auto count = slots_.size();
        if (count % EntriesPerChunk == 0) chunks_.push_back(std::make_unique<Entry[]>(EntriesPerChunk));
        auto& entry = At(count);
        const auto text = text_.Copy(key);
        entry.Key = text.data();
        entry.Length = static_cast<std::uint32_t>(text.size());
        entry.Hash = hash;
        entry.Held = value;
        slot = static_cast<std::uint32_t>(count + 1);
        slots_.Added();
        return {&entry.Held, true};
    }

    std::size_t size() const { return slots_.size(); }
    bool empty() const { return slots_.empty(); }
    void clear() { *this = TextKeyTable(); }

private:
    struct Entry {
        const char* Key = nullptr;
        std::uint32_t Length = 0;
        std::uint32_t Hash = 0;
        Value Held{};
        std::string_view KeyText() const { return {Key, Length}; }
    };
    static constexpr std::size_t EntriesPerChunk = 4096;
    // A slot holds an entry number + 1; 0: free.
    struct SlotIsFree {
        bool operator()(std::uint32_t held) const { return held == 0; }
    };

    static std::uint32_t Hash(std::string_view key) {
        const auto h = Shared::MixBits(std::hash<std::string_view>()(key));
        return static_cast<std::uint32_t>(h ^ (h >> 32));
    }
    Entry& At(std::size_t n) { return chunks_[n / EntriesPerChunk][n % EntriesPerChunk]; }
    bool Matches(std::uint32_t held, std::uint32_t hash, std::string_view key) {
        const auto& entry = At(held - 1);
        return entry.Hash == hash && entry.KeyText() == key;
    }

    // Doubles the slots, placing every entry again by its kept hash (the keys are not read),
    // in the order the entries were added.
    void Grow() {
        slots_.GrowFrom([this](const auto& place) {
            for (std::size_t n = 0; n < slots_.size(); ++n) place(At(n).Hash, static_cast<std::uint32_t>(n + 1));
        });
    }

    std::vector<std::unique_ptr<Entry[]>> chunks_;
    Shared::TextBlocks text_;
    Shared::OpenTable<std::uint32_t, SlotIsFree> slots_;
};

} // namespace Velmora::Services
