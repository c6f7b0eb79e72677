#pragma once
#include <functional>
#include <memory>
#include <mutex>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <vector>

namespace Velmora::Platform {

// The built service container: each registered interface resolves to one lazily built
// instance, the same object at every call.
class ServiceProvider {
public:
    template <typename TInterface>
    std::shared_ptr<TInterface> GetService() {
        auto it = entries_.find(std::type_index(typeid(TInterface)));
        if (it == entries_.end()) return nullptr;
        auto& entry = *it->second;
        std::call_once(entry.once, [&] { entry.instance = entry.factory(); });
        return std::static_pointer_cast<TInterface>(entry.instance);
    }

private:
    friend class ServiceCollection;
    struct Entry {
        std::function<std::shared_ptr<void>()> factory;
        std::once_flag once;
        std::shared_ptr<void> instance;
    };
    std::unordered_map<std::type_index, std::unique_ptr<Entry>> entries_;
};

// Collects singleton registrations; nothing is constructed until it is first resolved.
class ServiceCollection {
public:
    template <typename TInterface, typename TImplementation>
    ServiceCollection& AddSingleton() {
        return Add<TInterface>([] {
            return std::static_pointer_cast<TInterface>(std::make_shared<TImplementation>());
        });
    }
    template <typename TInterface>
    ServiceCollection& AddSingleton(std::function<std::shared_ptr<TInterface>()> factory) {
        return Add<TInterface>(std::move(factory));
    }
    // The interfaces in registration order (for checks and logs).
    const std::vector<std::type_index>& Order() const { return order_; }

    std::shared_ptr<ServiceProvider> BuildServiceProvider() {
        auto provider = std::make_shared<ServiceProvider>();
        for (auto& [key, factory] : factories_) {
            auto entry = std::make_unique<ServiceProvider::Entry>();
            entry->factory = factory;
            provider->entries_[key] = std::move(entry);
        }
        return provider;
    }

private:
    template <typename TInterface>
    ServiceCollection& Add(std::function<std::shared_ptr<TInterface>()> factory) {
        auto key = std::type_index(typeid(TInterface));
        factories_[key] = [factory = std::move(factory)] { return std::shared_ptr<void>(factory()); };
        order_.push_back(key);
        return *this;
    }
    std::unordered_map<std::type_index, std::function<std::shared_ptr<void>()>> factories_;
    std::vector<std::type_index> order_;
};

// The application-wide service locator over the built container.
class Ioc {
public:
    static Ioc& Default();

    // A missing provider is an argument error; a second configuration fails.
    void ConfigureServices(std::shared_ptr<ServiceProvider> provider);

    // The registered instance, or null when the interface is not registered.
    template <typename TInterface>
    std::shared_ptr<TInterface> GetService() {
        return Provider().template GetService<TInterface>();
    }

    // The registered instance for code that cannot work without it: a missing one is a
    // fault of the service registration, thrown as std::logic_error naming the interface.
    template <typename TInterface>
    std::shared_ptr<TInterface> GetRequiredService() {
        auto service = GetService<TInterface>();
        if (!service) ThrowNotRegistered(typeid(TInterface));
        return service;
    }

    // Tests only: forget the configured provider.
    void ResetForTests();

private:
    [[noreturn]] static void ThrowNotRegistered(const std::type_info& type);
    ServiceProvider& Provider();
    std::shared_ptr<ServiceProvider> provider_;
    std::mutex mutex_;
};

} // namespace Velmora::Platform
