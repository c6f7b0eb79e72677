/*
 * Builds a service collection over one database object and makes it the configuration of the
 * default service locator. The storage interfaces resolve to that same object, so what is saved
 * through one can be seen through another.
 */
#include "Support/StoreServices.h"

#include "Interfaces/ICustomExtensionContextService.h"
#include "Interfaces/IExcludeFolderContextService.h"
#include "Interfaces/IFileStorageContextService.h"
#include "Interfaces/IFolderStorageContextService.h"
#include "Interfaces/IMessageDialogService.h"
#include "Interfaces/IScanService.h"
#include "Platform/Mvvm/ServiceCollection.h"
#include "Services/ContentDialogService.h"
#include "Services/MessageDialogService.h"
#include "Services/ScanService.h"

namespace Velmora::Tests {

void RegisterStoreServices(std::shared_ptr<Services::DBContextService> db,
                           std::shared_ptr<Interfaces::IJQSettingsContextService> settings) {
    std::shared_ptr<Interfaces::IJQSettingsContextService> settingsService = settings;
    // Without a separate settings service the database serves the settings too. With one, settings
    // go there while the other four interfaces still reach the database.
    if (!settingsService) settingsService = db;
    Platform::ServiceCollection services;
    services.AddSingleton<Interfaces::IFileStorageContextService>([db] { return db; });
    services.AddSingleton<Interfaces::IFolderStorageContextService>([db] { return db; });
    services.AddSingleton<Interfaces::IExcludeFolderContextService>([db] { return db; });
    services.AddSingleton<Interfaces::ICustomExtensionContextService>([db] { return db; });
    services.AddSingleton<Interfaces::IJQSettingsContextService>([settingsService] { return settingsService; });
    services.AddSingleton<Interfaces::IScanService, Services::ScanService>();
    services.AddSingleton<Services::IContentDialogService, Services::ContentDialogService>();
    services.AddSingleton<Interfaces::IMessageDialogService, Services::MessageDialogService>();
    // The reset comes before the configuration so that a later test can register again in the same
    // process, over its own database.
    Platform::Ioc::Default().ResetForTests();
    Platform::Ioc::Default().ConfigureServices(services.BuildServiceProvider());
}

} // namespace Velmora::Tests
