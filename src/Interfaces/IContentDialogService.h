/*
 * Splits a dialog into two steps, building it from texts and then showing it. The Create methods
 * return nothing, so the caller picks up the result through CurrentContentDialog, and has to do so
 * before another Create call replaces it. They differ in the buttons they take texts for: three,
 * two or one.
 */
#pragma once
#include "Platform/Dialogs/ContentDialog.h"

#include <memory>
#include <string>

namespace Velmora::Services {

// Builds one content dialog at a time and keeps it as the current dialog; the caller shows
// CurrentContentDialog() next.
class IContentDialogService {
public:
    virtual ~IContentDialogService() = default;
    virtual std::shared_ptr<Platform::ContentDialog> CurrentContentDialog() const = 0;
    virtual void SetCurrentContentDialog(std::shared_ptr<Platform::ContentDialog> dialog) = 0;
    // All arguments are strings, so a swapped pair still compiles; ContentView comes last in each
    // Create method.
    virtual void CreateDialogAllButtons(const std::string& Title, const std::string& primaryButtonText,
                                        const std::string& secondaryButtonText, const std::string& closeButtonText,
                                        const std::string& ContentView) = 0;
    virtual void CreateDialog(const std::string& Title, const std::string& primaryButtonText,
                              const std::string& closeButtonText, const std::string& ContentView) = 0;
    virtual void CreateSimpleDialog(const std::string& Title, const std::string& primaryButtonText,
                                    const std::string& ContentView) = 0;
};

} // namespace Velmora::Services
