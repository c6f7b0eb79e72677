/*
 * Keeps one process-wide Ioc whose provider pointer is guarded by a mutex. ConfigureServices has
 * to run before the first lookup, because the lookup templates in the header reach the container
 * through Provider, which throws until then.
 */
#include "Platform/Mvvm/ServiceCollection.h"

#include <cstdlib>
#include <cxxabi.h>
#include <memory>
#include <stdexcept>
#include <string>

namespace Velmora::Platform {

void Ioc::ThrowNotRegistered(const std::type_info& type) {
    int status = 0;
    // __cxa_demangle returns a malloc'd buffer, so the owner frees it with std::free; on failure
    // the message falls back to the mangled name.
    const std::unique_ptr<char, decltype(&std::free)> readable(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                               &std::free);
    throw std::logic_error(std::string("The service ") + (status == 0 && readable ? readable.get() : type.name()) +
                           " is not registered.");
}

Ioc& Ioc::Default() {
    static Ioc instance;
    return instance;
}

void Ioc::ConfigureServices(std::shared_ptr<ServiceProvider> provider) {
    if (!provider) throw std::invalid_argument("serviceProvider");
    std::lock_guard lock(mutex_);
    if (provider_) throw std::logic_error("The default service provider has already been configured.");
    provider_ = std::move(provider);
}

ServiceProvider& Ioc::Provider() {
    std::lock_guard lock(mutex_);
    if (!provider_) throw std::logic_error("The service provider has not been configured yet.");
    // The reference outlives the lock, so ResetForTests must not run while a lookup is still using
    // the provider.
    return *provider_;
}

void Ioc::ResetForTests() {
    std::lock_guard lock(mutex_);
    provider_.reset();
}

} // namespace Velmora::Platform
