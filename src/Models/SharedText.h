#pragma once
#include <cstddef>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace Velmora::Models {

// A text that may be absent, held once however many rows carry it (the folder-access key
// of every file of one chosen folder, the creation date of files copied together). Reads
// like std::optional<std::string>; a row never changes it in place.
class SharedText {
public:
    SharedText() = default;
    SharedText(std::nullopt_t) {}
    SharedText(std::string text) : text_(std::make_shared<const std::string>(std::move(text))) {}
    SharedText(const char* text) : SharedText(std::string(text)) {}
    SharedText(std::optional<std::string> text) {
        if (text) text_ = std::make_shared<const std::string>(std::move(*text));
    }
    explicit SharedText(std::shared_ptr<const std::string> text) : text_(std::move(text)) {}

    bool has_value() const { return text_ != nullptr; }
    explicit operator bool() const { return has_value(); }
    const std::string& operator*() const { return *text_; }
    const std::string* operator->() const { return text_.get(); }
    std::string value_or(std::string fallback) const { return text_ ? *text_ : std::move(fallback); }
    operator std::optional<std::string>() const { return text_ ? std::optional<std::string>(*text_) : std::nullopt; }

    friend bool operator==(const SharedText& a, const SharedText& b) {
        return a.text_ == b.text_ || (a.text_ && b.text_ && *a.text_ == *b.text_);
    }
    friend bool operator==(const SharedText& a, const std::optional<std::string>& b) {
        return a.has_value() == b.has_value() && (!b || *a.text_ == *b);
    }
    friend bool operator==(const SharedText& a, const std::string& b) { return a.text_ && *a.text_ == b; }
    friend bool operator==(const SharedText& a, const char* b) { return a.text_ && *a.text_ == b; }
    friend std::ostream& operator<<(std::ostream& out, const SharedText& text) {
        return text ? out << '"' << *text << '"' : out << "(none)";
    }

private:
    std::shared_ptr<const std::string> text_;
};

// Hands out one SharedText per distinct text among those it was given lately. It forgets
// everything after a few thousand distinct texts, so a list of all different texts costs
// it little.
class SharedTexts {
public:
    SharedText Of(std::optional<std::string> text) {
        if (!text) return {};
        if (auto it = known_.find(*text); it != known_.end()) return SharedText(it->second);
        if (known_.size() >= Remembered) known_.clear();
        auto shared = std::make_shared<const std::string>(std::move(*text));
        known_.emplace(std::string_view(*shared), shared);
        return SharedText(std::move(shared));
    }

private:
    static constexpr std::size_t Remembered = 4096;
    std::unordered_map<std::string_view, std::shared_ptr<const std::string>> known_;
};

} // namespace Velmora::Models
