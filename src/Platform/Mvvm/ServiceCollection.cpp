#include "Platform/Mvvm/ServiceCollection.h"

#include <stdexcept>

namespace Velmora::Platform {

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
    return *provider_;
}

void Ioc::ResetForTests() {
    std::lock_guard lock(mutex_);
    provider_.reset();
}

} // namespace Velmora::Platform
