#pragma once
#include <string>

namespace Velmora::App {

// The window's root frame, as the launch activation sees it.
class IRootFrame {
public:
    virtual ~IRootFrame() = default;
    // True while no page has been shown in the frame.
    virtual bool IsEmpty() const = 0;
    // The what's-new page, given the package version text.
    virtual void NavigateToWhatsNew(const std::string& version) = 0;
    // The main page, given the launch arguments text.
    virtual void NavigateToMainPage(const std::string& arguments) = 0;
};

} // namespace Velmora::App
