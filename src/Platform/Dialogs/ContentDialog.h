#pragma once
#include "Platform/Async/Task.h"
#include "Platform/Dialogs/ContentDialogRequest.h"

#include <optional>
#include <string>

namespace Velmora::Platform {

// A content dialog: built first, shown later through the dialog host. Only one dialog can
// be open at a time; showing another while one is open fails. The object must outlive its
// showing when PrimaryButtonClick refers to it.
class ContentDialog {
public:
    virtual ~ContentDialog() = default;

    std::string Title;
    std::string PrimaryButtonText;
    std::optional<std::string> SecondaryButtonText;
    std::optional<std::string> CloseButtonText;
    ContentDialogButton DefaultButton = ContentDialogButton::None;
    std::string Content;
    // A text entry under the content; none shows text only.
    std::optional<ContentDialogTextInput> TextInput;
    // Checks a primary click; false keeps the dialog open.
    ContentDialogPrimaryClick PrimaryButtonClick;

    Task<ContentDialogResult> ShowAsync();

    // True while any dialog is open.
    static bool IsAnyOpen();
};

} // namespace Velmora::Platform
