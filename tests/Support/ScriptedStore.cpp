/*
 * Plays the store for update checks: a check answers at once or, when held, waits on a completion
 * source that Answer() completes. Installs are recorded and reported as completed.
 */
#include "Support/ScriptedStore.h"

#include <stdexcept>

namespace Velmora::Tests {

std::shared_ptr<ScriptedStore> ScriptedStore::Install() {
    auto store = std::make_shared<ScriptedStore>();
    Platform::StoreContext::SetDefault(store);
    return store;
}

ScriptedStore::~ScriptedStore() = default;

void ScriptedStore::Answer() {
    if (!open_) throw std::logic_error("No update check is waiting.");
    // Cleared before completing, since completing may resume the check, and code that runs then
    // may start another one.
    auto completion = std::move(*open_);
    open_.reset();
    completion.TrySetResult(true);
}

Platform::Task<std::vector<Platform::StorePackageUpdate>> ScriptedStore::GetAppAndOptionalStorePackageUpdatesAsync() {
    if (HoldAnswer) {
        open_.emplace();
        auto answered = open_->GetTask();
        co_await answered;
    }
    // Read after the wait, so a test can still change Reachable and Updates meanwhile.
    if (!Reachable) throw Platform::StoreUnavailableException();
    co_return Updates;
}

Platform::Task<Platform::StorePackageUpdateResult> ScriptedStore::RequestDownloadAndInstallStorePackageUpdatesAsync(
    std::vector<Platform::StorePackageUpdate> updates) {
    InstallRequests.push_back(std::move(updates));
    co_return Platform::StorePackageUpdateResult{Platform::StorePackageUpdateState::Completed};
}

} // namespace Velmora::Tests
