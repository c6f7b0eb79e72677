#pragma once
#include <memory>
#include <mutex>

namespace Velmora::Platform {

// One process-wide instance of a stand-in (the window's dialog host, the picker host, the
// launcher), swapped by the program and by tests. Readers get a shared reference, so an
// instance cleared or replaced while a reader holds it stays alive until that reader lets
// go; a reader that starts an asynchronous call holds it until the call has finished.
template <typename T>
class ProcessSlot {
public:
    std::shared_ptr<T> Get() const {
        std::lock_guard lock(mutex_);
        return value_;
    }
    void Set(std::shared_ptr<T> value) {
        std::lock_guard lock(mutex_);
        value_ = std::move(value);
    }
    // Clears the slot only when it still holds the given instance.
    void ClearIf(const T* value) {
        std::lock_guard lock(mutex_);
        if (value_.get() == value) value_.reset();
    }
    // The held instance, made by create() when there is none yet.
    template <typename Create>
    std::shared_ptr<T> GetOrCreate(Create create) {
        std::lock_guard lock(mutex_);
        if (!value_) value_ = create();
        return value_;
    }

private:
    mutable std::mutex mutex_;
    std::shared_ptr<T> value_;
};

} // namespace Velmora::Platform
