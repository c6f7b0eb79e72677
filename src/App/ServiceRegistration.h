#pragma once
#include "Platform/Mvvm/ServiceCollection.h"

namespace Velmora::App {

// The program's service table: every service a lazily built singleton, one per interface.
class ServiceRegistration {
public:
    // Adds the registrations in table order.
    static void AddServices(Platform::ServiceCollection& services);
    // Builds the container, hands it to the application-wide locator (which accepts one
    // container per process) and logs "Services registration complete...".
    static void RegisterServices();
};

} // namespace Velmora::App
