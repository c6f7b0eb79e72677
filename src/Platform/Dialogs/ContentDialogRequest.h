#pragma once
#include "Platform/Dialogs/ContentDialogResult.h"

#include <functional>
#include <optional>
#include <string>

namespace Velmora::Platform {

// A one-line text entry inside a content dialog, with an error line under it that the host
// shows only while it holds text.
struct ContentDialogTextInput {
    std::string Text;
    std::string PlaceholderText;
    std::string ErrorText;
};

// Runs when the user takes the primary button, with the entry's text and error line (either
// may be changed). False cancels the click: the dialog stays open showing the error line.
using ContentDialogPrimaryClick = std::function<bool(std::string& text, std::string& error)>;

// What a dialog host shows: a title, a text, an optional text entry and up to three buttons.
struct ContentDialogRequest {
    std::string Title;
    std::string Content;
    std::string PrimaryButtonText;
    std::optional<std::string> SecondaryButtonText;
    std::optional<std::string> CloseButtonText;
    ContentDialogButton DefaultButton = ContentDialogButton::Primary;
    std::optional<ContentDialogTextInput> TextInput;
    ContentDialogPrimaryClick PrimaryButtonClick;
};

// Runs the request's primary-click hook, if any, on the entry's text and error line; true
// when the dialog may close. Hosts call this for every primary click.
inline bool AcceptPrimaryClick(const ContentDialogRequest& request, std::string& text, std::string& error) {
    if (!request.PrimaryButtonClick) return true;
    return request.PrimaryButtonClick(text, error);
}

} // namespace Velmora::Platform
