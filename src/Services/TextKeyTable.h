#pragma once

#include "Shared/HashMix.h"

#include <cstdint>
#include <cstring>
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
        if (slots_.empty()) return nullptr;
        const auto hash = Hash(key);
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
            const auto held = slots_[i];
            if (held == 0) return nullptr;
            auto& entry = At(held - 1);
            if (entry.Hash == hash && entry.KeyText() == key) return &entry.Held;
        }
    }

    // The value held for key and false; when none was, value is held under a copy of key and
    // returned with true.
    std::pair<Value*, bool> TryEmplace(std::string_view key, const Value& value) {
        if ((count_ + 1) * 4 > slots_.size() * 3) Grow();
        const auto hash = Hash(key);
        const std::size_t mask = slots_.size() - 1;
        std::size_t i = hash & mask;
        for (;; i = (i + 1) & mask) {
            const auto held = slots_[i];
            if (held == 0) break;
            auto& entry = At(held - 1);
            if (entry.Hash == hash && entry.KeyText() == key) return {&entry.Held, false};
        }
        if (count_ % EntriesPerChunk == 0) chunks_.push_back(std::make_unique<Entry[]>(EntriesPerChunk));
        auto& entry = At(count_);
        entry.Key = CopyText(key);
        entry.Length = static_cast<std::uint32_t>(key.size());
        entry.Hash = hash;
        entry.Held = value;
        slots_[i] = static_cast<std::uint32_t>(++count_);
        return {&entry.Held, true};
    }

    std::size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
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
    static constexpr std::size_t TextBlockSize = std::size_t{1} << 20;

    static std::uint32_t Hash(std::string_view key) {
        const auto h = Shared::MixBits(std::hash<std::string_view>()(key));
        return static_cast<std::uint32_t>(h ^ (h >> 32));
    }
    Entry& At(std::size_t n) { return chunks_[n / EntriesPerChunk][n % EntriesPerChunk]; }

    const char* CopyText(std::string_view key) {
        if (key.empty()) return "";
        if (key.size() > TextBlockSize / 4) {
            // A key too long to share a block well gets its own.
            auto& own = longText_.emplace_back(std::make_unique<char[]>(key.size()));
            std::memcpy(own.get(), key.data(), key.size());
            return own.get();
        }
        if (text_.empty() || TextBlockSize - textUsed_ < key.size()) {
            text_.push_back(std::make_unique<char[]>(TextBlockSize));
            textUsed_ = 0;
        }
        char* at = text_.back().get() + textUsed_;
        std::memcpy(at, key.data(), key.size());
        textUsed_ += key.size();
        return at;
    }

    // Doubles the slots, placing every entry again by its kept hash (the keys are not read).
    void Grow() {
        std::vector<std::uint32_t> bigger(slots_.empty() ? 1024 : slots_.size() * 2);
        const std::size_t mask = bigger.size() - 1;
        for (std::size_t n = 0; n < count_; ++n) {
            std::size_t i = At(n).Hash & mask;
            while (bigger[i] != 0) i = (i + 1) & mask;
            bigger[i] = static_cast<std::uint32_t>(n + 1);
        }
        slots_ = std::move(bigger);
    }

    std::vector<std::unique_ptr<Entry[]>> chunks_;
    std::vector<std::unique_ptr<char[]>> text_;
    std::vector<std::unique_ptr<char[]>> longText_;
    std::size_t textUsed_ = 0;
    std::vector<std::uint32_t> slots_; // entry number + 1; 0: free
    std::size_t count_ = 0;
};

} // namespace Velmora::Services
