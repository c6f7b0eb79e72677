#pragma once
#include "Platform/Async/TaskCompletionSource.h"
#include "Platform/Dialogs/IDialogHost.h"

#include <deque>
#include <memory>
#include <optional>
#include <vector>

namespace Velmora::Tests {

// A dialog host for tests: records every dialog shown and answers from a script. With no
// scripted answer left, the dialog stays open until Answer().
class ScriptedDialogHost : public Platform::IDialogHost {
public:
    // Installs a new host as the process's dialog host.
    static std::shared_ptr<ScriptedDialogHost> Install();
    ~ScriptedDialogHost() override;

    void Enqueue(Platform::ContentDialogResult answer) { script_.push_back(answer); }
    // Answers the dialog that is open.
    void Answer(Platform::ContentDialogResult answer);
    bool HasOpenDialog() const { return open_.has_value(); }

    std::vector<Platform::ContentDialogRequest> Shown;

    Platform::Task<Platform::ContentDialogResult> Show(const Platform::ContentDialogRequest& request) override;

private:
    std::deque<Platform::ContentDialogResult> script_;
    std::optional<Platform::TaskCompletionSource<Platform::ContentDialogResult>> open_;
};

} // namespace Velmora::Tests
