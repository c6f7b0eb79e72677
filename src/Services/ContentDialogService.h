/*
 * Declares the service that holds one current dialog, either built by its create methods or
 * supplied from outside. Ownership is shared, so a caller's dialog survives being replaced here.
 */
#pragma once
#include "Interfaces/IContentDialogService.h"

namespace Velmora::Services {

class ContentDialogService : public IContentDialogService {
public:
    // Null until a dialog has been created or set.
    std::shared_ptr<Platform::ContentDialog> CurrentContentDialog() const override { return currentContentDialog_; }
    // Replaces the current dialog without looking at it; passing null clears the slot.
    void SetCurrentContentDialog(std::shared_ptr<Platform::ContentDialog> dialog) override {
        currentContentDialog_ = std::move(dialog);
    }
    void CreateDialogAllButtons(const std::string& Title, const std::string& primaryButtonText,
                                const std::string& secondaryButtonText, const std::string& closeButtonText,
                                const std::string& ContentView) override;
    void CreateDialog(const std::string& Title, const std::string& primaryButtonText,
                      const std::string& closeButtonText, const std::string& ContentView) override;
    void CreateSimpleDialog(const std::string& Title, const std::string& primaryButtonText,
                            const std::string& ContentView) override;

private:
    std::shared_ptr<Platform::ContentDialog> currentContentDialog_;
};

} // namespace Velmora::Services
