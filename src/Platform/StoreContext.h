#pragma once
#include "Platform/Async/Task.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace Velmora::Platform {

// One available update of the program's package.
struct StorePackageUpdate {
    std::string PackageName;
    std::string Version;
    bool operator==(const StorePackageUpdate&) const = default;
};

enum class StorePackageUpdateState { Pending, Downloading, Deploying, Completed, Canceled, OtherError };

struct StorePackageUpdateResult {
    StorePackageUpdateState OverallState = StorePackageUpdateState::OtherError;
};

// Raised by the stand-in: this desktop has no application store to ask.
class StoreUnavailableException : public std::runtime_error {
public:
    StoreUnavailableException() : std::runtime_error("No store is reachable.") {}
};

// The application store's view of this program: its available updates and the request to
// install them.
class IStoreContext {
public:
    virtual ~IStoreContext() = default;
    virtual Task<std::vector<StorePackageUpdate>> GetAppAndOptionalStorePackageUpdatesAsync() = 0;
    virtual Task<StorePackageUpdateResult> RequestDownloadAndInstallStorePackageUpdatesAsync(
        std::vector<StorePackageUpdate> updates) = 0;
};

// The store context. The program is not installed from a store, so the default one fails
// every request with StoreUnavailableException: an update check then reports that it
// failed, never that there are no updates (a check that did not happen).
class StoreContext {
public:
    static std::shared_ptr<IStoreContext> GetDefault();
    // Installs a store context (tests); null restores the default one.
    static void SetDefault(std::shared_ptr<IStoreContext> context);
};

} // namespace Velmora::Platform
