/*
 * Passes messages by type from a sender to the registered recipients, synchronously on the sending
 * thread. Register stores a weak reference and a raw interface pointer under the message type;
 * Send locks the weak references, drops the dead ones and then calls the rest in registration
 * order. One mutex guards both maps.
 */
#pragma once
#include <algorithm>
#include <memory>
#include <mutex>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace Velmora::Platform {

template <typename TMessage>
class IRecipient {
public:
    virtual ~IRecipient() = default;
    virtual void Receive(const TMessage& message) = 0;
};

// The application-wide weak-reference messenger: registration does not keep a recipient
// alive, and a recipient that is gone receives nothing more.
class WeakReferenceMessenger {
public:
    static WeakReferenceMessenger& Default();

    template <typename TMessage>
    void Register(const std::shared_ptr<IRecipient<TMessage>>& recipient) {
        std::lock_guard lock(mutex_);
        auto& list = recipients_[std::type_index(typeid(TMessage))];
        // The two lists must stay in step: entry i of each describes the same registration. A
        // recipient registered twice receives each message twice.
        list.push_back(std::weak_ptr<void>(recipient));
        views_[std::type_index(typeid(TMessage))].push_back(recipient.get());
    }

    // Delivers the message to every live recipient of its type before returning.
    template <typename TMessage>
    const TMessage& Send(const TMessage& message) {
        std::vector<std::shared_ptr<void>> keep;
        std::vector<IRecipient<TMessage>*> targets;
        {
            std::lock_guard lock(mutex_);
            auto key = std::type_index(typeid(TMessage));
            auto& list = recipients_[key];
            auto& view = views_[key];
            for (std::size_t i = 0; i < list.size();) {
                if (auto alive = list[i].lock()) {
                    keep.push_back(alive);
                    targets.push_back(static_cast<IRecipient<TMessage>*>(view[i]));
                    ++i;
                } else {
                    list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
                    view.erase(view.begin() + static_cast<std::ptrdiff_t>(i));
                }
            }
        }
        // Called without the mutex, so Receive may itself register or send. The pointers in keep
        // hold the recipients alive until the calls are done.
        for (auto* t : targets) t->Receive(message);
        return message;
    }

private:
    std::mutex mutex_;
    std::unordered_map<std::type_index, std::vector<std::weak_ptr<void>>> recipients_;
    std::unordered_map<std::type_index, std::vector<void*>> views_;
};

} // namespace Velmora::Platform
