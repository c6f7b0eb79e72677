#include "App/ServiceRegistration.h"

#include "Interfaces/IChangesLogReader.h"
#include "Interfaces/IContentDialogService.h"
#include "Interfaces/IMessageDialogService.h"
#include "Platform/Log.h"
#include "Services/ChangesLogReaderXMLService.h"
#include "Services/ContentDialogService.h"
#include "Services/MessageDialogService.h"

namespace Velmora::App {

void ServiceRegistration::AddServices(Platform::ServiceCollection& services) {
    services.AddSingleton<Services::IContentDialogService, Services::ContentDialogService>();
    services.AddSingleton<Interfaces::IMessageDialogService, Services::MessageDialogService>();
    services.AddSingleton<Interfaces::IChangesLogReader, Services::ChangesLogReaderXMLService>();
}

void ServiceRegistration::RegisterServices() {
    Platform::ServiceCollection services;
    AddServices(services);
    auto provider = services.BuildServiceProvider();
    Platform::Ioc::Default().ConfigureServices(provider);
    Platform::Log::Information("Services registration complete...");
}

} // namespace Velmora::App
