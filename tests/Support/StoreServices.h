#pragma once
#include "Interfaces/IJQSettingsContextService.h"
#include "Services/DBContextService.h"

#include <memory>

namespace Velmora::Tests {

// Makes the service locator hand out the program's services over one database: the database
// behind its five interfaces (the settings through `settings` when one is given), the scan
// service and the two dialog services.
void RegisterStoreServices(std::shared_ptr<Services::DBContextService> db,
                           std::shared_ptr<Interfaces::IJQSettingsContextService> settings = nullptr);

} // namespace Velmora::Tests
