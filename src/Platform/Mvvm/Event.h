#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace Velmora::Platform {

// A multicast event. Handlers are called in subscription order; a handler may unsubscribe
// itself (or others) while the event is being raised.
template <typename... Args>
class Event {
public:
    using Handler = std::function<void(Args...)>;
    using Token = std::uint64_t;

    Token Subscribe(Handler handler) {
        auto token = ++last_;
        handlers_->push_back({token, std::make_shared<Handler>(std::move(handler))});
        return token;
    }
    void Unsubscribe(Token token) {
        auto& v = *handlers_;
        std::erase_if(v, [&](const auto& e) { return e.first == token; });
    }
    bool HasSubscribers() const { return !handlers_->empty(); }
    void Raise(Args... args) const {
        auto snapshot = *handlers_;
        for (auto& [token, handler] : snapshot) {
            bool live = false;
            for (auto& e : *handlers_) live = live || e.first == token;
            if (live) (*handler)(args...);
        }
    }

private:
    std::shared_ptr<std::vector<std::pair<Token, std::shared_ptr<Handler>>>> handlers_ =
        std::make_shared<std::vector<std::pair<Token, std::shared_ptr<Handler>>>>();
    Token last_ = 0;
};

} // namespace Velmora::Platform
