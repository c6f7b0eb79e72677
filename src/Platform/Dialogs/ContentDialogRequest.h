#pragma once
#include "Platform/Dialogs/ContentDialogResult.h"

#include <optional>
#include <string>

namespace Velmora::Platform {

// What a dialog host shows: a title, a text and up to three buttons.
struct ContentDialogRequest {
    std::string Title;
    std::string Content;
    std::string PrimaryButtonText;
    std::optional<std::string> SecondaryButtonText;
    std::optional<std::string> CloseButtonText;
    ContentDialogButton DefaultButton = ContentDialogButton::Primary;
};

} // namespace Velmora::Platform
