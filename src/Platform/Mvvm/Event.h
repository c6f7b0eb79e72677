#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace Velmora::Platform {

// A multicast event. Handlers are called in subscription order; a handler may unsubscribe
// itself (or others) while the event is being raised, and one subscribed meanwhile is first
// called at the next raise.
// The first handler is held in place: most events have at most one (every list row has its
// list's), and this keeps a row's event free of heap blocks.
template <typename... Args>
class Event {
public:
    using Handler = std::function<void(Args...)>;
    using Token = std::uint64_t;

    Token Subscribe(Handler handler) {
        // Tokens are unique across all events, so an event keeps no counter of its own.
        static std::atomic<Token> last {0};
        const auto token = ++last;
        if (!firstToken_ && (!more_ || more_->empty())) {
            firstToken_ = token;
            first_ = std::move(handler);
            return token;
        }
        if (!more_) more_ = std::make_shared<Handlers>();
        more_->push_back({token, std::make_shared<Handler>(std::move(handler))});
        return token;
    }
    void Unsubscribe(Token token) {
        if (token != 0 && token == firstToken_) {
            firstToken_ = 0;
            first_ = nullptr;
            return;
        }
        if (more_) std::erase_if(*more_, [&](const auto& e) { return e.first == token; });
    }
    bool HasSubscribers() const { return firstToken_ || (more_ && !more_->empty()); }
    void Raise(Args... args) const {
        // Copies: a handler may unsubscribe itself, or subscribe others, while it runs.
        Handlers snapshot;
        if (more_) snapshot = *more_;
        if (firstToken_) {
            const Handler first = first_;
            first(args...);
        }
        for (auto& [token, handler] : snapshot) {
            bool live = false;
            for (auto& e : *more_) live = live || e.first == token;
            if (live) (*handler)(args...);
        }
    }

private:
    using Handlers = std::vector<std::pair<Token, std::shared_ptr<Handler>>>;
    Token firstToken_ = 0;
    Handler first_;
    std::shared_ptr<Handlers> more_;
};

} // namespace Velmora::Platform
