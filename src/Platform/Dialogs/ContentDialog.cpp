/*
 * Copies a dialog's fields into a request and passes it to the current dialog host, with one
 * process-wide flag keeping a second dialog from opening meanwhile.
 */
#include "Platform/Dialogs/ContentDialog.h"

#include "Platform/Dialogs/IDialogHost.h"

#include <atomic>
#include <stdexcept>

namespace Velmora::Platform {

namespace {
std::atomic<bool> g_open{false};

// Marks a dialog open for as long as it lives, also when the showing fails.
struct OpenMark {
    OpenMark() {
        // Sets the flag and tests its old value in one step. When this throws, the destructor does
        // not run, so the mark of the dialog already open stays.
        if (g_open.exchange(true)) throw std::logic_error("Only a single content dialog can be open at any time.");
    }
    ~OpenMark() { g_open = false; }
    OpenMark(const OpenMark&) = delete;
    OpenMark& operator=(const OpenMark&) = delete;
};

Task<ContentDialogResult> ShowThroughHost(ContentDialogRequest request) {
    // Lives in the coroutine's frame, as does the by-value request, so both last until the host's
    // answer arrives.
    OpenMark mark;
    co_return co_await DialogHost::Current()->Show(request);
}
} // namespace

Task<ContentDialogResult> ContentDialog::ShowAsync() {
    ContentDialogRequest request;
    request.Title = Title;
    request.Content = Content;
    request.PrimaryButtonText = PrimaryButtonText;
    request.SecondaryButtonText = SecondaryButtonText;
    request.CloseButtonText = CloseButtonText;
    request.DefaultButton = DefaultButton;
    request.TextInput = TextInput;
    request.PrimaryButtonClick = PrimaryButtonClick;
    return ShowThroughHost(std::move(request));
}

bool ContentDialog::IsAnyOpen() { return g_open; }

} // namespace Velmora::Platform
