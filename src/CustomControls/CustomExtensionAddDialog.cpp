/*
 * Asks for a list of extensions and checks it at each primary click. The constructor routes the
 * click to the handler, which records the outcome in TextInput and, for an accepted entry, in
 * ExtensionString.
 */
#include "CustomControls/CustomExtensionAddDialog.h"

#include "Shared/Constants.h"
#include "Shared/Utility.h"

namespace Velmora::CustomControls {

namespace C = Shared::Constants;

CustomExtensionAddDialog::CustomExtensionAddDialog() {
    Title = Shared::Utility::GetResourceString(C::ADD_EXTENSIONS_TITLE_TEXT);
    Content = Shared::Utility::GetResourceString(C::ADD_EXTENSIONS_DESC_TEXT);
    PrimaryButtonText = Shared::Utility::GetResourceString(C::ADD_TEXT);
    CloseButtonText = Shared::Utility::cancelText();
    DefaultButton = Platform::ContentDialogButton::Primary;
    // Creates the optional input; the lines below and the click handler dereference it unchecked.
    TextInput.emplace();
    TextInput->PlaceholderText = "jpg,png,mp4";
    // Captures this, so a copied dialog would call back into the original.
    PrimaryButtonClick = [this](std::string& text, std::string& error) {
        const bool accepted = ContentDialog_PrimaryButtonClick(text);
        error = TextInput->ErrorText;
        return accepted;
    };
}

bool CustomExtensionAddDialog::ContentDialog_PrimaryButtonClick(const std::string& text) {
    TextInput->Text = text;
    if (!IsValidEntry(text)) {
        TextInput->ErrorText = Shared::Utility::GetResourceString(C::INVALID_FORMAT_ENTERED);
        return false;
    }
    ExtensionString = text;
    TextInput->ErrorText.clear();
    return true;
}

bool CustomExtensionAddDialog::IsValidEntry(const std::string& text) {
    bool inRun = false;
    for (const char c : text) {
        const bool alnum = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        if (alnum) {
            inRun = true;
        } else if (c == ',' && inRun) {
            // A comma must follow a letter or digit: "jpg,,png" fails at the second comma, "jpg,
            // png" at the space.
            inRun = false;
        } else {
            return false;
        }
    }
    // False for empty text and after a trailing comma, as in "jpg,".
    return inRun;
}

} // namespace Velmora::CustomControls
