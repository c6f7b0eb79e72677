#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>

namespace Velmora::Models {

// The storage of one list's rows as it is made: rows are made one after another in 1 MB
// blocks instead of one allocation each, so a row carries no allocator header, and a list
// freed as a whole gives its blocks back whole instead of leaving many small holes among
// other memory (which the allocator cannot hand back to the system). A row's room is not
// reused when the row goes; a block goes when the maker has moved past it and the last row
// made in it is gone, so a row kept longer keeps only its own block.
//
// Rows are made on the maker's thread; they may be dropped on any thread, also after the
// maker is gone.
class RowBlocks {
public:
    static constexpr std::size_t BlockBytes = 1 << 20;

    RowBlocks() = default;
    ~RowBlocks() {
        if (current_) Release(current_);
    }
    RowBlocks(const RowBlocks&) = delete;
    RowBlocks& operator=(const RowBlocks&) = delete;

    // Room for one row, held until Give.
    void* Take(std::size_t bytes, std::size_t align) {
        if (bytes > BlockBytes / 4 || align > alignof(std::max_align_t)) throw std::bad_alloc(); // rows are small
        auto at = (next_ + (align - 1)) & ~(align - 1);
        if (!current_ || at + bytes > BlockBytes) {
            auto* block = new (::operator new(BlockBytes, std::align_val_t(BlockBytes))) Block;
            if (current_) Release(current_); // the maker's hold on the block it leaves
            current_ = block;
            ++made_;
            at = (sizeof(Block) + (align - 1)) & ~(align - 1);
        }
        next_ = at + bytes;
        current_->Holds.fetch_add(1, std::memory_order_relaxed);
        return reinterpret_cast<std::byte*>(current_) + at;
    }
    // A row made by Take is gone; from any thread.
    static void Give(void* row) noexcept {
        Release(reinterpret_cast<Block*>(reinterpret_cast<std::uintptr_t>(row) & ~(std::uintptr_t{BlockBytes} - 1)));
    }

    // The blocks rows are being made in on this thread, if any.
    static RowBlocks* Making() noexcept { return making_; }
    class MakingIn {
    public:
        explicit MakingIn(RowBlocks& blocks) noexcept : before_(std::exchange(making_, &blocks)) {}
        ~MakingIn() { making_ = before_; }
        MakingIn(const MakingIn&) = delete;
        MakingIn& operator=(const MakingIn&) = delete;

    private:
        RowBlocks* before_;
    };

    // How many blocks were made (for tests).
    std::size_t BlockCount() const { return made_; }

private:
    // At the start of each block, which is aligned to its size: a row's block is found from
    // the row's address.
    struct alignas(std::max_align_t) Block {
        std::atomic<std::size_t> Holds{1}; // its rows, and the maker while it makes rows there
    };
    static void Release(Block* block) noexcept {
        if (block->Holds.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            block->~Block();
            ::operator delete(block, BlockBytes, std::align_val_t(BlockBytes));
        }
    }
    static inline thread_local RowBlocks* making_ = nullptr;
    Block* current_ = nullptr;
    std::size_t next_ = 0; // in the current block
    std::size_t made_ = 0;
};

// Makes std::allocate_shared put a row (with its count) in the RowBlocks that MakeRowIn
// names for the thread. It holds nothing, so a row's count takes no room for it; a row's
// room is given back by its address.
template <class T>
struct RowAllocator {
    using value_type = T;
    RowAllocator() noexcept = default;
    template <class U>
    RowAllocator(const RowAllocator<U>&) noexcept {}
    T* allocate(std::size_t n) {
        auto* blocks = RowBlocks::Making();
        if (!blocks) throw std::bad_alloc(); // only MakeRowIn makes rows
        return static_cast<T*>(blocks->Take(n * sizeof(T), alignof(T)));
    }
    void deallocate(T* p, std::size_t) noexcept { RowBlocks::Give(p); }
    template <class U>
    bool operator==(const RowAllocator<U>&) const noexcept {
        return true;
    }
};

// A shared row of type T made in blocks.
template <class T>
std::shared_ptr<T> MakeRowIn(RowBlocks& blocks) {
    const RowBlocks::MakingIn making(blocks);
    return std::allocate_shared<T>(RowAllocator<T>());
}

} // namespace Velmora::Models
