#pragma once
#include "Platform/Async/Task.h"
#include "Platform/Dialogs/ContentDialogRequest.h"

#include <memory>

namespace Velmora::Platform {

// Puts a modal content dialog in front of the user and completes with the answer. The
// program's host is a QML dialog in the window; tests use a scripted host.
class IDialogHost {
public:
    virtual ~IDialogHost() = default;
    virtual Task<ContentDialogResult> Show(const ContentDialogRequest& request) = 0;
};

// The process-wide dialog host.
class DialogHost {
public:
    // Fails when no host is installed.
    static std::shared_ptr<IDialogHost> Current();
    static void SetCurrent(std::shared_ptr<IDialogHost> host);
    // Clears the host only when it is still the given one (a window going away).
    static void ClearIf(const IDialogHost* host);
    static bool HasCurrent();
};

} // namespace Velmora::Platform
