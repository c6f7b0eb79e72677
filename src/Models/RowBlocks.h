#pragma once
#include <atomic>
#include <cstddef>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace Velmora::Models {

// The storage of one list's rows: rows are made one after another in large blocks instead
// of one allocation each, so a row carries no allocator header, and a list freed as a whole
// gives its blocks back whole instead of leaving many small holes among other memory (which
// the allocator cannot hand back to the system). A row's storage is not reused when the row
// goes; the blocks go when the maker is done and the last row made in them is gone.
//
// Rows are made on one thread at a time (the list's maker); they may be dropped anywhere.
class RowBlocks {
public:
    // Holds itself for the caller until Done().
    static RowBlocks* Open() { return new RowBlocks(); }
    RowBlocks(const RowBlocks&) = delete;
    RowBlocks& operator=(const RowBlocks&) = delete;

    // Room for one row, held until Give(); on the maker's thread only.
    void* Take(std::size_t bytes, std::size_t align) {
        if (bytes > BlockBytes / 4) throw std::bad_alloc(); // rows are small
        auto at = (next_ + (align - 1)) & ~(align - 1);
        if (blocks_.empty() || at + bytes > BlockBytes) {
            blocks_.push_back(std::unique_ptr<Block>(new Block)); // not zeroed: rows are made over it
            at = 0;
        }
        next_ = at + bytes;
        holds_.fetch_add(1, std::memory_order_relaxed);
        return blocks_.back()->Bytes + at;
    }
    // A row made by Take is gone; from any thread.
    void Give() noexcept { Release(); }
    // The maker makes no more rows.
    void Done() noexcept { Release(); }

    // How many blocks hold rows (for tests).
    std::size_t BlockCount() const { return blocks_.size(); }
    static constexpr std::size_t BlockBytes = 1 << 20;

private:
    RowBlocks() = default;
    ~RowBlocks() = default;
    struct Block {
        alignas(std::max_align_t) std::byte Bytes[BlockBytes];
    };
    void Release() noexcept {
        if (holds_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
    }
    std::atomic<std::size_t> holds_{1};
    std::vector<std::unique_ptr<Block>> blocks_;
    std::size_t next_ = 0; // in the last block
};

// Makes std::allocate_shared put a row (with its count) in RowBlocks.
template <class T>
struct RowAllocator {
    using value_type = T;
    explicit RowAllocator(RowBlocks* blocks) noexcept : Blocks(blocks) {}
    template <class U>
    RowAllocator(const RowAllocator<U>& other) noexcept : Blocks(other.Blocks) {}
    T* allocate(std::size_t n) { return static_cast<T*>(Blocks->Take(n * sizeof(T), alignof(T))); }
    void deallocate(T*, std::size_t) noexcept { Blocks->Give(); }
    template <class U>
    bool operator==(const RowAllocator<U>& other) const noexcept {
        return Blocks == other.Blocks;
    }
    RowBlocks* Blocks;
};

// A shared row of type T made in blocks.
template <class T>
std::shared_ptr<T> MakeRowIn(RowBlocks* blocks) {
    return std::allocate_shared<T>(RowAllocator<T>(blocks));
}

} // namespace Velmora::Models
