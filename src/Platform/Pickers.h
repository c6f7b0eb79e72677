#pragma once
#include "Platform/IPickerHost.h"

#include <memory>

namespace Velmora::Platform {

// The process-wide picker host: the window's QML dialogs in the program, a scripted host
// in tests.
class Pickers {
public:
    // Fails when no host is installed.
    static std::shared_ptr<IPickerHost> Current();
    static void SetCurrent(std::shared_ptr<IPickerHost> host);
    // Clears the host only when it is still the given one (a window going away).
    static void ClearIf(const IPickerHost* host);
};

} // namespace Velmora::Platform
