#pragma once
#include "Platform/Dialogs/ContentDialog.h"

#include <optional>
#include <string>

namespace Velmora::CustomControls {

// The dialog in which the user types new custom extensions: a comma-separated list of ASCII
// letters and digits ("jpg,png"). It stays open on any other entry, so a primary result
// always comes with such a text in ExtensionString. Keep the object alive while it is shown.
class CustomExtensionAddDialog : public Platform::ContentDialog {
public:
    CustomExtensionAddDialog();
    CustomExtensionAddDialog(const CustomExtensionAddDialog&) = delete;
    CustomExtensionAddDialog& operator=(const CustomExtensionAddDialog&) = delete;

    // The accepted entry; set only by a primary click that passes the check.
    std::optional<std::string> ExtensionString;

    // The entry's text and the error line, as the last primary click left them.
    const std::string& ExtensionTextBox() const { return TextInput->Text; }
    const std::string& ErrorTextBlock() const { return TextInput->ErrorText; }

    // Checks the entry: accepted, it becomes ExtensionString and the error line is emptied;
    // refused, the error line gets the format hint and false keeps the dialog open.
    bool ContentDialog_PrimaryButtonClick(const std::string& text);

    // Whether the text is one or more runs of ASCII letters and digits separated by single
    // commas.
    static bool IsValidEntry(const std::string& text);
};

} // namespace Velmora::CustomControls
