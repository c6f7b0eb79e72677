/*
 * Plays the user's part in dialogs: Show() records the request, runs scripted steps until one
 * closes the dialog, and otherwise returns a task that Answer() completes later. Both paths go
 * through Press() to learn whether a button closes the dialog, and share its request, text and
 * error line.
 */
#include "Support/ScriptedDialogHost.h"

#include <stdexcept>

namespace Velmora::Tests {

std::shared_ptr<ScriptedDialogHost> ScriptedDialogHost::Install() {
    auto host = std::make_shared<ScriptedDialogHost>();
    Platform::DialogHost::SetCurrent(host);
    return host;
}

ScriptedDialogHost::~ScriptedDialogHost() = default;

Platform::Task<Platform::ContentDialogResult> ScriptedDialogHost::Show(const Platform::ContentDialogRequest& request) {
    Shown.push_back(request);
    request_ = request;
    text_ = request.TextInput ? request.TextInput->Text : std::string();
    error_ = request.TextInput ? request.TextInput->ErrorText : std::string();
    while (!script_.empty()) {
        auto step = script_.front();
        script_.pop_front();
        if (step.Text) text_ = *step.Text;
        // A refused primary click goes on to the next step with the typed text kept, so a script
        // can enter a bad value, be refused, and then enter a good one.
        if (Press(step.Answer)) {
            request_.reset();
            return Platform::FromResult(step.Answer);
        }
    }
    open_.emplace();
    return open_->GetTask();
}

bool ScriptedDialogHost::Press(Platform::ContentDialogResult answer) {
    if (answer != Platform::ContentDialogResult::Primary) return true;
    if (Platform::AcceptPrimaryClick(*request_, text_, error_)) return true;
    Refusals.push_back(error_);
    return false;
}

void ScriptedDialogHost::Type(std::string text) {
    if (!open_) throw std::logic_error("No dialog is open.");
    text_ = std::move(text);
}

bool ScriptedDialogHost::Answer(Platform::ContentDialogResult answer) {
    if (!open_) throw std::logic_error("No dialog is open.");
    if (!Press(answer)) return false;
    // The open state is cleared before the task completes, so that code resumed by the result can
    // show another dialog without having it wiped here.
    auto completion = std::move(*open_);
    open_.reset();
    request_.reset();
    completion.TrySetResult(answer);
    return true;
}

} // namespace Velmora::Tests
