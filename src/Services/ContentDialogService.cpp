/*
 * Builds dialogs and keeps the latest one as the current dialog. The three create methods differ
 * in which buttons they label; each makes the primary button the default and replaces the current
 * dialog. Nothing is shown here: the caller fetches the dialog and does that.
 */
#include "Services/ContentDialogService.h"

namespace Velmora::Services {

namespace {
// Sets what the three variants share. Button texts not set afterwards keep the defaults of
// ContentDialog.
std::shared_ptr<Platform::ContentDialog> NewDialog(const std::string& title, const std::string& primary) {
    auto dialog = std::make_shared<Platform::ContentDialog>();
    dialog->Title = title;
    dialog->PrimaryButtonText = primary;
    return dialog;
}
} // namespace

void ContentDialogService::CreateDialogAllButtons(const std::string& Title, const std::string& primaryButtonText,
                                                  const std::string& secondaryButtonText,
                                                  const std::string& closeButtonText, const std::string& ContentView) {
    auto dialog = NewDialog(Title, primaryButtonText);
    dialog->SecondaryButtonText = secondaryButtonText;
    dialog->CloseButtonText = closeButtonText;
    dialog->DefaultButton = Platform::ContentDialogButton::Primary;
    dialog->Content = ContentView;
    // Stored only once it is fully set up. Whoever still holds the previous dialog keeps it alive
    // through their own pointer.
    currentContentDialog_ = std::move(dialog);
}

void ContentDialogService::CreateDialog(const std::string& Title, const std::string& primaryButtonText,
                                        const std::string& closeButtonText, const std::string& ContentView) {
    auto dialog = NewDialog(Title, primaryButtonText);
    dialog->CloseButtonText = closeButtonText;
    dialog->DefaultButton = Platform::ContentDialogButton::Primary;
    dialog->Content = ContentView;
    currentContentDialog_ = std::move(dialog);
}

// Leaves both the secondary and the close button text untouched.
void ContentDialogService::CreateSimpleDialog(const std::string& Title, const std::string& primaryButtonText,
                                              const std::string& ContentView) {
    auto dialog = NewDialog(Title, primaryButtonText);
    dialog->DefaultButton = Platform::ContentDialogButton::Primary;
    dialog->Content = ContentView;
    currentContentDialog_ = std::move(dialog);
}

} // namespace Velmora::Services
