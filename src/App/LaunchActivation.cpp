#include "App/LaunchActivation.h"

#include "App/App.h"
#include "App/ServiceRegistration.h"
#include "Interfaces/IFileStorageContextService.h"
#include "Interfaces/IMessageDialogService.h"
#include "Platform/Launcher.h"
#include "Platform/Log.h"
#include "Platform/Mvvm/ServiceCollection.h"
#include "Platform/Preferences.h"
#include "Shared/Constants.h"
#include "Shared/CoreAppSettings.h"
#include "Shared/Utility.h"

#include <cstdint>
#include <limits>
#include <stdexcept>

namespace Velmora::App {

using Platform::Ioc;
using Platform::Log;
using Shared::CoreAppSettings;

Platform::FireAndForget LaunchActivation::OnLaunched(std::shared_ptr<IAppWindow> window,
                                                     LaunchActivatedEventArgs args) {
    ApplyWindowResize(*window);
    RegisterServicesOnce();

    auto frame = window->RootFrame();
    if (!frame) frame = window->CreateRootFrame([](const std::string& page) { App::OnNavigationFailed(page); });

    if (!args.PrelaunchActivated) {
        if (frame->IsEmpty()) {
            const auto& version = Shared::Utility::VersionString();
            // Ordinal: a stored version that differs only in case or blanks is a new one.
            if (CoreAppSettings::LastSeenVersion() != version)
                frame->NavigateToWhatsNew(version);
            else
                frame->NavigateToMainPage(args.Arguments);
        }
        window->Activate();
    }

    co_await ShowQWDialog();
    CountLaunch();
}

void LaunchActivation::ApplyWindowResize(IAppWindow& window) {
    // The window manager may refuse; the window then keeps its size.
    static_cast<void>(window.ResizeToAvailableArea());
}

void LaunchActivation::RegisterServicesOnce() {
    // The locator takes one container per process, so a repeated activation keeps the
    // running services instead of failing.
    if (servicesRegistered_) return;
    ServiceRegistration::RegisterServices();
    servicesRegistered_ = true;
    // Every page reads the database, so it is brought to the current schema before any page
    // opens. It logs its own failure and never throws.
    auto files = Ioc::Default().GetRequiredService<Interfaces::IFileStorageContextService>();
    files->MigrateDB();
}

Platform::Task<void> LaunchActivation::ShowQWDialog() {
    try {
        // The count before this launch's increment: the first launch sees 1.
        const std::int32_t n = CoreAppSettings::LaunchCount();
        const bool accepted = Platform::Preferences::GetBool(CoreAppSettings::QWAdvertShownKey).value_or(false);
        // Without a store address, accepting could never be stored and the offer would
        // return every third launch; it is not made at all.
        const bool storeConfigured = Platform::Launcher::IsAbsoluteUri(Shared::Constants::QW_STORE_LINK());
        if (n % 3 == 0 && !accepted && storeConfigured) {
            auto dialogs = Ioc::Default().GetRequiredService<Interfaces::IMessageDialogService>();
            co_await dialogs->ShowQWAdvertDialog();
        }
    } catch (const std::exception& e) {
        Log::Error(Log::Escaped(e.what()));
    } catch (...) {
        Log::Error("");
    }
}

void LaunchActivation::CountLaunch() {
    const std::int32_t count = CoreAppSettings::LaunchCount();
    // Stays at the largest count rather than wrapping to a negative one.
    CoreAppSettings::SetLaunchCount(count == std::numeric_limits<std::int32_t>::max() ? count : count + 1);
}

} // namespace Velmora::App
