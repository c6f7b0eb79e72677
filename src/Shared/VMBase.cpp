#include "Shared/VMBase.h"

#include "Platform/Mvvm/ServiceCollection.h"

#include <stdexcept>

namespace Velmora::Shared {

std::shared_ptr<Interfaces::IScanService> VMBase::ScanService() const {
    return Platform::Ioc::Default().GetService<Interfaces::IScanService>();
}

DataModel::Model::SettingsModel VMBase::Settings() const {
    auto service = Platform::Ioc::Default().GetService<Interfaces::IJQSettingsContextService>();
    if (!service) throw std::runtime_error("The settings service is not registered.");
    return service->JQSettings();
}

} // namespace Velmora::Shared
