#pragma once
#include "Platform/Async/TaskCompletionSource.h"
#include "Platform/Dialogs/IDialogHost.h"

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Velmora::Tests {

// A dialog host for tests: records every dialog shown and answers from a script. A step may
// type into the dialog's text entry before it presses its button; a primary press that the
// dialog refuses leaves it open for the next step. With no step left, the dialog stays open
// until Type() and Answer().
class ScriptedDialogHost : public Platform::IDialogHost {
public:
    // Installs a new host as the process's dialog host.
    static std::shared_ptr<ScriptedDialogHost> Install();
    ~ScriptedDialogHost() override;

    void Enqueue(Platform::ContentDialogResult answer) { script_.push_back({std::nullopt, answer}); }
    // Types the text into the entry, then presses the button.
    void EnqueueEntry(std::string text, Platform::ContentDialogResult answer = Platform::ContentDialogResult::Primary) {
        script_.push_back({std::move(text), answer});
    }
    // Replaces the open dialog's entry text.
    void Type(std::string text);
    // Presses a button of the open dialog; false when a refused primary click keeps it open.
    bool Answer(Platform::ContentDialogResult answer);
    bool HasOpenDialog() const { return open_.has_value(); }
    // The open dialog's entry text and error line.
    const std::string& OpenText() const { return text_; }
    const std::string& OpenError() const { return error_; }

    std::vector<Platform::ContentDialogRequest> Shown;
    // The error line after each refused primary click, in order.
    std::vector<std::string> Refusals;

    Platform::Task<Platform::ContentDialogResult> Show(const Platform::ContentDialogRequest& request) override;

private:
    struct Step {
        std::optional<std::string> Text;
        Platform::ContentDialogResult Answer;
    };
    // Presses the button on the request being shown; true when the dialog closes.
    bool Press(Platform::ContentDialogResult answer);

    std::deque<Step> script_;
    std::optional<Platform::ContentDialogRequest> request_;
    std::string text_;
    std::string error_;
    std::optional<Platform::TaskCompletionSource<Platform::ContentDialogResult>> open_;
};

} // namespace Velmora::Tests
