/*
 * Reads and changes the settings row through the service registered with the locator, which must
 * be configured first. Store reads the row back after saving, so callers get what the service then
 * holds.
 */
#include "Converters/SettingsWriteBack.h"

#include "Interfaces/IJQSettingsContextService.h"
#include "Platform/Mvvm/ServiceCollection.h"

#include <memory>
#include <stdexcept>

namespace Velmora::Converters {

using DataModel::Model::SettingsModel;

namespace {
std::shared_ptr<Interfaces::IJQSettingsContextService> Settings() {
    auto service = Platform::Ioc::Default().GetRequiredService<Interfaces::IJQSettingsContextService>();
    return service;
}
} // namespace

SettingsModel SettingsWriteBack::Stored() { return Settings()->JQSettings(); }

SettingsModel SettingsWriteBack::Store(const std::function<void(SettingsModel&)>& change) {
    // Starting from the stored row keeps the fields that the change does not touch.
    auto row = Settings()->JQSettings();
    change(row);
    Settings()->UpdateSettings(row);
    return Settings()->JQSettings();
}

} // namespace Velmora::Converters
