/*
 * Keeps the process's one dialog host in a function-local static slot, built by the first call
 * that needs it, even during static initialization.
 */
#include "Platform/Dialogs/IDialogHost.h"

#include "Platform/ProcessSlot.h"

#include <stdexcept>

namespace Velmora::Platform {

namespace {
ProcessSlot<IDialogHost>& Slot() {
    static ProcessSlot<IDialogHost> slot;
    return slot;
}
} // namespace

std::shared_ptr<IDialogHost> DialogHost::Current() {
    // The check and the return use the same local pointer, so clearing the slot in between does
    // not matter.
    auto host = Slot().Get();
    if (!host) throw std::logic_error("No dialog host is available to show a content dialog.");
    return host;
}

void DialogHost::SetCurrent(std::shared_ptr<IDialogHost> host) { Slot().Set(std::move(host)); }
void DialogHost::ClearIf(const IDialogHost* host) { Slot().ClearIf(host); }
bool DialogHost::HasCurrent() { return static_cast<bool>(Slot().Get()); }

} // namespace Velmora::Platform
