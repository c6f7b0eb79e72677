#pragma once
#include "App/IRootFrame.h"

#include <functional>
#include <memory>
#include <string>

namespace Velmora::App {

// The application window, as the launch activation sees it.
class IAppWindow {
public:
    virtual ~IAppWindow() = default;
    // Asks for the whole available screen area; false when the request was refused.
    virtual bool ResizeToAvailableArea() = 0;
    // The window's root frame; null until one has been created.
    virtual std::shared_ptr<IRootFrame> RootFrame() = 0;
    // Makes a new root frame the window's content. A page that fails to load in it is
    // handed to onNavigationFailed by its type name; that handler throws, so the frame calls
    // it only where the failure reaches the unhandled-exception handler, never from Qt.
    virtual std::shared_ptr<IRootFrame> CreateRootFrame(std::function<void(const std::string&)> onNavigationFailed) = 0;
    // Shows the window and brings it to the front.
    virtual void Activate() = 0;
};

} // namespace Velmora::App
