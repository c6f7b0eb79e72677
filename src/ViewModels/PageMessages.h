#pragma once
#include "Interfaces/IMessageDialogService.h"
#include "Platform/Mvvm/Messenger.h"
#include "Platform/Mvvm/ServiceCollection.h"
#include "Shared/AppMessenger.h"
#include "Shared/Constants.h"
#include "Shared/Utility.h"
#include "Platform/Async/Task.h"

#include <exception>
#include <memory>
#include <stdexcept>
#include <string>

namespace Velmora::ViewModels {

// What the duplicate-scan page's handlers share for telling the window and the user.
class PageMessages {
public:
    // The scan-state message (the one routine, under the name the handlers use).
    static constexpr auto& SendScanState = Shared::AppMessenger::SendScanState;
    static std::shared_ptr<Interfaces::IMessageDialogService> Dialogs() {
        return Platform::Ioc::Default().GetRequiredService<Interfaces::IMessageDialogService>();
    }
    // Tells the user why a scan did not start: the engine serves one scan at a time.
    static Platform::Task<void> ShowScanRefused() {
        const auto error = std::make_exception_ptr(
            std::runtime_error(Shared::Utility::GetResourceString(Shared::Constants::SCAN_REFUSED_TEXT)));
        co_await Dialogs()->ShowExceptionRaisedDialog(
            Shared::Utility::GetResourceString(Shared::Constants::SCAN_REFUSED_TITLE_TEXT), error);
    }
    static std::string MessageOf(const std::exception_ptr& error) {
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            return e.what();
        } catch (...) {
            return "Unknown failure.";
        }
    }
};

} // namespace Velmora::ViewModels
