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
    if (!script_.empty()) {
        auto answer = script_.front();
        script_.pop_front();
        return Platform::FromResult(answer);
    }
    open_.emplace();
    return open_->GetTask();
}

void ScriptedDialogHost::Answer(Platform::ContentDialogResult answer) {
    if (!open_) throw std::logic_error("No dialog is open.");
    auto completion = std::move(*open_);
    open_.reset();
    completion.TrySetResult(answer);
}

} // namespace Velmora::Tests
