/*
 * Keeps one process-wide store context behind a mutex, creating on first request a default whose
 * requests all throw.
 */
#include "Platform/StoreContext.h"

#include <mutex>

namespace Velmora::Platform {

namespace {

class NoStoreContext : public IStoreContext {
public:
    Task<std::vector<StorePackageUpdate>> GetAppAndOptionalStorePackageUpdatesAsync() override {
        throw StoreUnavailableException();
        // Never reached, but the co_return makes this function a coroutine, so the throw happens
        // in the coroutine body.
        co_return std::vector<StorePackageUpdate>{};
    }
    Task<StorePackageUpdateResult> RequestDownloadAndInstallStorePackageUpdatesAsync(std::vector<StorePackageUpdate>) override {
        throw StoreUnavailableException();
        co_return StorePackageUpdateResult{};
    }
};

std::mutex g_mutex;
std::shared_ptr<IStoreContext> g_context;

} // namespace

std::shared_ptr<IStoreContext> StoreContext::GetDefault() {
    std::lock_guard lock(g_mutex);
    if (!g_context) g_context = std::make_shared<NoStoreContext>();
    // The caller shares ownership, so a context it holds outlives a later SetDefault.
    return g_context;
}

void StoreContext::SetDefault(std::shared_ptr<IStoreContext> context) {
    std::lock_guard lock(g_mutex);
    g_context = std::move(context);
}

} // namespace Velmora::Platform
