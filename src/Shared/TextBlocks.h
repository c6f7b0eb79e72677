#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

namespace Velmora::Shared {

// Copies of many short texts kept in 1 MB blocks that never move: a million texts are a few
// hundred allocations, a copy stays at its address until the blocks are let go of, and no
// growth copies them all. A text longer than a quarter of a block gets a block of its own,
// so the shared blocks are never left mostly empty.
class TextBlocks {
public:
    TextBlocks() = default;
    // Blocks moved from are left empty.
    TextBlocks(TextBlocks&& other) noexcept
        : blocks_(std::move(other.blocks_)), own_(std::move(other.own_)), used_(std::exchange(other.used_, BlockSize)) {
        other.blocks_.clear();
        other.own_.clear();
    }
    TextBlocks& operator=(TextBlocks&& other) noexcept {
        if (this != &other) {
            blocks_ = std::move(other.blocks_);
            own_ = std::move(other.own_);
            used_ = std::exchange(other.used_, BlockSize);
            other.blocks_.clear();
            other.own_.clear();
        }
        return *this;
    }
    TextBlocks(const TextBlocks&) = delete;
    TextBlocks& operator=(const TextBlocks&) = delete;

    // The kept copy of text (an empty text is kept as "").
    std::string_view Copy(std::string_view text) {
        const auto size = text.size();
        if (size == 0) return std::string_view("", 0);
        char* at;
        if (size > BlockSize / 4) {
            at = own_.emplace_back(std::make_unique_for_overwrite<char[]>(size)).get();
        } else {
            if (BlockSize - used_ < size) {
                blocks_.push_back(std::make_unique_for_overwrite<char[]>(BlockSize));
                used_ = 0;
            }
            at = blocks_.back().get() + used_;
            used_ += size;
        }
        std::memcpy(at, text.data(), size);
        return std::string_view(at, size);
    }

private:
    static constexpr std::size_t BlockSize = std::size_t{1} << 20;
    std::vector<std::unique_ptr<char[]>> blocks_;
    std::vector<std::unique_ptr<char[]>> own_;
    std::size_t used_ = BlockSize; // of the last shared block; none yet: as if full
};

} // namespace Velmora::Shared
