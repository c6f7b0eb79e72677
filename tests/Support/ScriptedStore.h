#pragma once
#include "Platform/Async/TaskCompletionSource.h"
#include "Platform/StoreContext.h"

#include <memory>
#include <optional>
#include <vector>

namespace Velmora::Tests {

// A store for tests: unreachable, or answering with the scripted updates; with
// HoldAnswer set the update list stays pending until Answer(). Records install requests.
class ScriptedStore : public Platform::IStoreContext {
public:
    // Installs a new store as the process's store context.
    static std::shared_ptr<ScriptedStore> Install();
    ~ScriptedStore() override;

    bool Reachable = true;
    bool HoldAnswer = false;
    std::vector<Platform::StorePackageUpdate> Updates;
    std::vector<std::vector<Platform::StorePackageUpdate>> InstallRequests;

    void Answer();
    bool HasOpenRequest() const { return open_.has_value(); }

    Platform::Task<std::vector<Platform::StorePackageUpdate>> GetAppAndOptionalStorePackageUpdatesAsync() override;
    Platform::Task<Platform::StorePackageUpdateResult> RequestDownloadAndInstallStorePackageUpdatesAsync(
        std::vector<Platform::StorePackageUpdate> updates) override;

private:
    std::optional<Platform::TaskCompletionSource<bool>> open_;
};

} // namespace Velmora::Tests
