/*
 * Replaces the process's launcher with one that opens nothing: each launch call becomes a Request
 * with a kind, a target and any items to select. Record() answers true at once or, with
 * HoldAnswers set, returns a task that stays pending until Answer().
 */
#include "Support/ScriptedLauncher.h"

#include "Platform/Launcher.h"

#include <stdexcept>

namespace Velmora::Tests {

std::shared_ptr<ScriptedLauncher> ScriptedLauncher::Install() {
    auto launcher = std::make_shared<ScriptedLauncher>();
    Platform::Launcher::SetCurrent(launcher);
    return launcher;
}

Platform::Task<bool> ScriptedLauncher::Record(Request request) {
    Requests.push_back(std::move(request));
    if (!HoldAnswers) return Platform::FromResult(true);
    open_.emplace();
    return open_->GetTask();
}

void ScriptedLauncher::Answer(bool launched) {
    if (!open_) throw std::logic_error("No launch is waiting.");
    // The source is moved out and open_ emptied first, so a launch started by the resumed code can
    // be held without being cleared here.
    auto completion = std::move(*open_);
    open_.reset();
    completion.TrySetResult(launched);
}

Platform::Task<bool> ScriptedLauncher::LaunchFileAsync(std::string filePath) {
    return Record({"file", std::move(filePath), {}});
}
Platform::Task<bool> ScriptedLauncher::LaunchFolderAsync(std::string folderPath) {
    return Record({"folder", std::move(folderPath), {}});
}
Platform::Task<bool> ScriptedLauncher::LaunchFolderAsync(std::string folderPath, std::vector<std::string> itemsToSelect) {
    return Record({"folder", std::move(folderPath), std::move(itemsToSelect)});
}
Platform::Task<bool> ScriptedLauncher::LaunchUriAsync(std::string uri) { return Record({"uri", std::move(uri), {}}); }

} // namespace Velmora::Tests
