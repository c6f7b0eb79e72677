#pragma once

#include <cstddef>
#include <utility>
#include <vector>

namespace Velmora::Shared {

// Open-addressed slots for a table of many small entries: a power-of-two array of Slot,
// linear probing from a hash's home slot, no allocation per entry. The user supplies the
// hashing and the key comparison: Probe takes the hash and a test of a held slot, and the
// user fills the free slot it may return. IsFree tells a free slot from a held one; a
// default-made Slot must be free.
//
// Used either grown as entries come (Full, then Grow, before adding: at most three quarters
// held) or made once at a size fitted to the keys expected.
template <typename Slot, typename IsFree>
class OpenTable {
public:
    OpenTable() = default;
    // size: a power of two.
    explicit OpenTable(std::size_t size) : slots_(size), mask_(size - 1) {}
    // A table moved from is left empty.
    OpenTable(OpenTable&& other) noexcept
        : slots_(std::move(other.slots_)), mask_(std::exchange(other.mask_, 0)), count_(std::exchange(other.count_, 0)) {
        other.slots_.clear();
    }
    OpenTable& operator=(OpenTable&& other) noexcept {
        if (this != &other) {
            slots_ = std::move(other.slots_);
            other.slots_.clear();
            mask_ = std::exchange(other.mask_, 0);
            count_ = std::exchange(other.count_, 0);
        }
        return *this;
    }
    OpenTable(const OpenTable&) = default;
    OpenTable& operator=(const OpenTable&) = default;

    // The slots of at least 16 that hold keys at most two thirds full.
    static OpenTable ForKeys(std::size_t keys) {
        std::size_t size = 16;
        while (size < keys + keys / 2) size *= 2;
        return OpenTable(size);
    }

    // From the home of hash on, the first slot that is free or that matches (matches(slot),
    // asked of held slots only, in probe order). The slots must not be empty, nor all held.
    template <typename Matches>
    Slot& Probe(std::size_t hash, const Matches& matches) {
        for (std::size_t i = hash & mask_;; i = (i + 1) & mask_) {
            auto& slot = slots_[i];
            if (IsFree{}(slot) || matches(slot)) return slot;
        }
    }
    template <typename Matches>
    const Slot* Find(std::size_t hash, const Matches& matches) const {
        if (slots_.empty()) return nullptr;
        for (std::size_t i = hash & mask_;; i = (i + 1) & mask_) {
            const auto& slot = slots_[i];
            if (IsFree{}(slot)) return nullptr;
            if (matches(slot)) return &slot;
        }
    }

    // Counts a slot Probe gave free and the user filled.
    void Added() { ++count_; }

    // Whether one more entry would hold more than three quarters of the slots.
    bool Full() const { return (count_ + 1) * 4 > slots_.size() * 3; }

    // Doubles the slots (the first time: 1024) and places every held slot again by
    // hashOf(slot), in slot order; keys are not compared, as they are all apart.
    template <typename HashOf>
    void Grow(const HashOf& hashOf) {
        auto held = Bigger();
        for (const auto& slot : held)
            if (!IsFree{}(slot)) Place(hashOf(slot), slot);
    }
    // The same, the held slots given again by the caller in an order of its own:
    // feed(place) calls place(hash, slot) for each.
    template <typename Feed>
    void GrowFrom(const Feed& feed) {
        Bigger();
        feed([this](std::size_t hash, const Slot& slot) { Place(hash, slot); });
    }

    std::size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    std::size_t SlotCount() const { return slots_.size(); }

private:
    // Makes the slots bigger and free, giving back the old ones.
    std::vector<Slot> Bigger() {
        auto old = std::exchange(slots_, std::vector<Slot>(slots_.empty() ? 1024 : slots_.size() * 2));
        mask_ = slots_.size() - 1;
        return old;
    }
    void Place(std::size_t hash, const Slot& slot) {
        std::size_t i = hash & mask_;
        while (!IsFree{}(slots_[i])) i = (i + 1) & mask_;
        slots_[i] = slot;
    }

    std::vector<Slot> slots_;
    std::size_t mask_ = 0;
    std::size_t count_ = 0;
};

} // namespace Velmora::Shared
