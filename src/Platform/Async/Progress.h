#pragma once
#include "Platform/Async/Dispatcher.h"

#include <functional>
#include <memory>

namespace Velmora::Platform {

// Reports a progress value: each report is posted to the dispatcher and delivered in order.
template <typename T>
class IProgress {
public:
    virtual ~IProgress() = default;
    virtual void Report(T value) = 0;
};

template <typename T>
class Progress : public IProgress<T> {
public:
    explicit Progress(std::function<void(T)> handler)
        : handler_(std::make_shared<std::function<void(T)>>(std::move(handler))) {}
    void Report(T value) override {
        auto handler = handler_;
        Dispatcher::Current().Post([handler, value] { (*handler)(value); });
    }

private:
    std::shared_ptr<std::function<void(T)>> handler_;
};

} // namespace Velmora::Platform
