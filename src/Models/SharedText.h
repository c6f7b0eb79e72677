#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace Velmora::Models {

// A text that may be absent, held once however many rows carry it (the folder-access key
// of every file of one chosen folder, the creation date of files copied together, the
// folder part of their paths). Reads like std::optional<std::string>; a row never changes
// it in place. One pointer wide: a list holds several per row.
class SharedText {
public:
    SharedText() = default;
    SharedText(std::nullopt_t) {}
    SharedText(std::string text) : block_(new Block{{1}, std::move(text)}) {}
    SharedText(const char* text) : SharedText(std::string(text)) {}
    SharedText(std::optional<std::string> text) {
        if (text) block_ = new Block{{1}, std::move(*text)};
    }
    SharedText(const SharedText& other) noexcept : block_(other.block_) { Hold(); }
    SharedText(SharedText&& other) noexcept : block_(std::exchange(other.block_, nullptr)) {}
    SharedText& operator=(SharedText other) noexcept {
        std::swap(block_, other.block_);
        return *this;
    }
    ~SharedText() { Release(); }

    bool has_value() const { return block_ != nullptr; }
    explicit operator bool() const { return has_value(); }
    const std::string& operator*() const { return block_->Text; }
    const std::string* operator->() const { return &block_->Text; }
    std::string value_or(std::string fallback) const { return block_ ? block_->Text : std::move(fallback); }
    operator std::optional<std::string>() const { return block_ ? std::optional<std::string>(block_->Text) : std::nullopt; }

    friend bool operator==(const SharedText& a, const SharedText& b) {
        return a.block_ == b.block_ || (a.block_ && b.block_ && a.block_->Text == b.block_->Text);
    }
    friend bool operator==(const SharedText& a, const std::optional<std::string>& b) {
        return a.has_value() == b.has_value() && (!b || a.block_->Text == *b);
    }
    friend bool operator==(const SharedText& a, const std::string& b) { return a.block_ && a.block_->Text == b; }
    friend bool operator==(const SharedText& a, const char* b) { return a.block_ && a.block_->Text == b; }
    friend std::ostream& operator<<(std::ostream& out, const SharedText& text) {
        return text ? out << '"' << *text << '"' : out << "(none)";
    }

private:
    // Rows are made on a worker and read and dropped on the UI thread: the count is atomic.
    struct Block {
        std::atomic<std::uint32_t> Holders;
        const std::string Text;
    };
    void Hold() const {
        if (block_) block_->Holders.fetch_add(1, std::memory_order_relaxed);
    }
    void Release() {
        if (block_ && block_->Holders.fetch_sub(1, std::memory_order_acq_rel) == 1) delete block_;
        block_ = nullptr;
    }
    Block* block_ = nullptr;
};

// Hands out one SharedText per distinct text among those it was given lately. It forgets
// everything after `remembered` distinct texts (a few thousand unless told otherwise), so a
// list of all different texts costs it little.
class SharedTexts {
public:
    explicit SharedTexts(std::size_t remembered = 4096) : remembered_(remembered) {}

    SharedText Of(std::optional<std::string> text) {
        if (!text) return {};
        return Of(std::string_view(*text), &*text);
    }
    // The same for a piece of a text, copied only when it is new.
    SharedText OfPart(std::string_view text) { return Of(text, nullptr); }

private:
    SharedText Of(std::string_view text, std::string* owned) {
        if (auto it = known_.find(text); it != known_.end()) return it->second;
        if (known_.size() >= remembered_) known_.clear();
        SharedText shared(owned ? std::move(*owned) : std::string(text));
        known_.emplace(std::string_view(*shared), shared);
        return shared;
    }
    std::size_t remembered_;
    std::unordered_map<std::string_view, SharedText> known_;
};

} // namespace Velmora::Models
