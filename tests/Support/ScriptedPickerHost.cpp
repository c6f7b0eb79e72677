/*
 * Answers file, save and folder pickers from one shared queue, so a test must enqueue its answers
 * in the order the pickers will open, whatever their kind. A pick first stores its options in the
 * list for its kind, then takes the front answer.
 */
#include "Support/ScriptedPickerHost.h"

#include "Platform/Pickers.h"

namespace Velmora::Tests {

std::shared_ptr<ScriptedPickerHost> ScriptedPickerHost::Install() {
    auto host = std::make_shared<ScriptedPickerHost>();
    Platform::Pickers::SetCurrent(host);
    return host;
}

std::optional<std::string> ScriptedPickerHost::Next() {
    // front() on an empty deque is undefined, so a used-up script has to leave here.
    if (script_.empty()) return std::nullopt;
    auto answer = script_.front();
    script_.pop_front();
    return answer;
}

Platform::Task<std::optional<std::string>> ScriptedPickerHost::PickSingleFileAsync(
    const Platform::FileOpenPickerOptions& options) {
    OpenPickers.push_back(options);
    return Platform::FromResult(Next());
}

Platform::Task<std::optional<std::string>> ScriptedPickerHost::PickSaveFileAsync(
    const Platform::FileSavePickerOptions& options) {
    SavePickers.push_back(options);
    return Platform::FromResult(Next());
}

Platform::Task<std::optional<std::string>> ScriptedPickerHost::PickSingleFolderAsync(
    const Platform::FolderPickerOptions& options) {
    FolderPickers.push_back(options);
    return Platform::FromResult(Next());
}

} // namespace Velmora::Tests
