/*
 * Ties service interfaces to their concrete classes and publishes the result as the container that
 * other code asks for services. RegisterServices fills a local collection through AddServices,
 * builds a provider from it and gives that to the default locator. Code that resolves services
 * from the locator, such as the settings write-back and the scan type converter, needs
 * RegisterServices to have run first.
 */
#include "App/ServiceRegistration.h"

#include "Interfaces/Core/IImageIOService.h"
#include "Interfaces/Core/IImageMath.h"
#include "Interfaces/Core/IImageOperations.h"
#include "Interfaces/IChangesLogReader.h"
#include "Interfaces/IContentDialogService.h"
#include "Interfaces/ICustomExtensionContextService.h"
#include "Interfaces/IExcludeFolderContextService.h"
#include "Interfaces/IFileStorageContextService.h"
#include "Interfaces/IFolderStorageContextService.h"
#include "Interfaces/IJQSettingsContextService.h"
#include "Interfaces/IMessageDialogService.h"
#include "Interfaces/IScanService.h"
#include "Platform/Log.h"
#include "Services/ChangesLogReaderXMLService.h"
#include "Services/ContentDialogService.h"
#include "Services/DBContextService.h"
#include "Services/IO/SkiaImageIOService.h"
#include "Services/Operations/SkiaImageMathOperations.h"
#include "Services/Operations/SkiaImageOperations.h"
#include "Services/MessageDialogService.h"
#include "Services/ScanService.h"

namespace Velmora::App {

// Works only on the collection passed in and leaves the locator alone, so the same table can also
// fill a container other than the application-wide one.
void ServiceRegistration::AddServices(Platform::ServiceCollection& services) {
    using Services::DBContextService;
    services.AddSingleton<Services::IContentDialogService, Services::ContentDialogService>();
    services.AddSingleton<Interfaces::IScanService, Services::ScanService>();
    // The five storage interfaces each get their own DBContextService (it keeps no state).
    services.AddSingleton<Interfaces::IFileStorageContextService, DBContextService>();
    services.AddSingleton<Interfaces::IFolderStorageContextService, DBContextService>();
    services.AddSingleton<Interfaces::IExcludeFolderContextService, DBContextService>();
    services.AddSingleton<Interfaces::ICustomExtensionContextService, DBContextService>();
    // SettingsWriteBack resolves this interface on each read and write of the settings row, so the
    // settings converters depend on this entry.
    services.AddSingleton<Interfaces::IJQSettingsContextService, DBContextService>();
    // ScanTypeConverter resolves this one to show its appearance warning.
    services.AddSingleton<Interfaces::IMessageDialogService, Services::MessageDialogService>();
    services.AddSingleton<Interfaces::Core::IImageIOService, Services::IO::SkiaImageIOService>();
    services.AddSingleton<Interfaces::Core::IImageOperations, Services::Operations::SkiaImageOperations>();
    services.AddSingleton<Interfaces::Core::IImageMath, Services::Operations::SkiaImageMathOperations>();
    services.AddSingleton<Interfaces::IChangesLogReader, Services::ChangesLogReaderXMLService>();
}

void ServiceRegistration::RegisterServices() {
    Platform::ServiceCollection services;
    AddServices(services);
    auto provider = services.BuildServiceProvider();
    // The table has to be complete by now: the collection is local and ends with this function.
    Platform::Ioc::Default().ConfigureServices(provider);
    Platform::Log::Information("Services registration complete...");
}

} // namespace Velmora::App
