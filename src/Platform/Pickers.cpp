/*
 * Keeps the current picker host in one shared slot; Current hands out a shared reference and turns
 * an empty slot into an exception, so callers need no null check.
 */
#include "Platform/Pickers.h"

#include "Platform/ProcessSlot.h"

#include <stdexcept>

namespace Velmora::Platform {

namespace {
ProcessSlot<IPickerHost>& Slot() {
    // Built on the first call, so it is ready even for callers running during static
    // initialization.
    static ProcessSlot<IPickerHost> slot;
    return slot;
}
} // namespace

std::shared_ptr<IPickerHost> Pickers::Current() {
    auto host = Slot().Get();
    if (!host) throw std::logic_error("No window is available to show a picker.");
    return host;
}

void Pickers::SetCurrent(std::shared_ptr<IPickerHost> host) { Slot().Set(std::move(host)); }
void Pickers::ClearIf(const IPickerHost* host) { Slot().ClearIf(host); }

} // namespace Velmora::Platform
