#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string_view>
#include <utility>

namespace Velmora::Models {

// A text in 16 bytes: up to 15 bytes are held in place, a longer text in one block of its
// own. Half a std::string: a list keeps one per row (the file name).
class CompactText {
public:
    CompactText() { bytes_[Tag] = 0; }
    explicit CompactText(std::string_view text) { Assign(text); }
    CompactText(const CompactText& other) : CompactText(other.View()) {}
    CompactText(CompactText&& other) noexcept {
        std::memcpy(bytes_, other.bytes_, sizeof bytes_);
        other.bytes_[Tag] = 0;
    }
    CompactText& operator=(CompactText other) noexcept {
        std::swap(bytes_, other.bytes_);
        return *this;
    }
    ~CompactText() { Free(); }

    std::string_view View() const {
        if (bytes_[Tag] != OnHeap) return {reinterpret_cast<const char*>(bytes_), bytes_[Tag]};
        return {HeapText(), HeapSize()};
    }
    bool empty() const { return View().empty(); }
    friend bool operator==(const CompactText& a, std::string_view b) { return a.View() == b; }

private:
    static constexpr std::size_t Tag = 15;               // the last byte: the length held in place, or OnHeap
    static constexpr unsigned char OnHeap = 0xFF;
    void Assign(std::string_view text) {
        if (text.size() <= Tag) {
            if (!text.empty()) std::memcpy(bytes_, text.data(), text.size());
            bytes_[Tag] = static_cast<unsigned char>(text.size());
            return;
        }
        if (text.size() > UINT32_MAX) throw std::length_error("The text is too long.");
        char* block = new char[text.size()];
        std::memcpy(block, text.data(), text.size());
        const auto size = static_cast<std::uint32_t>(text.size());
        std::memcpy(bytes_, &block, sizeof block);
        std::memcpy(bytes_ + sizeof block, &size, sizeof size);
        bytes_[Tag] = OnHeap;
    }
    void Free() {
        if (bytes_[Tag] == OnHeap) delete[] HeapText();
    }
    char* HeapText() const {
        char* block;
        std::memcpy(&block, bytes_, sizeof block);
        return block;
    }
    std::uint32_t HeapSize() const {
        std::uint32_t size;
        std::memcpy(&size, bytes_ + sizeof(char*), sizeof size);
        return size;
    }
    alignas(8) unsigned char bytes_[16];
};

} // namespace Velmora::Models
