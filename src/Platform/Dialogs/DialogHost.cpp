#include "Platform/Dialogs/IDialogHost.h"

#include <mutex>
#include <stdexcept>

namespace Velmora::Platform {

namespace {
std::mutex g_mutex;
std::shared_ptr<IDialogHost> g_host;
} // namespace

IDialogHost& DialogHost::Current() {
    std::lock_guard lock(g_mutex);
    if (!g_host) throw std::logic_error("No dialog host is available to show a content dialog.");
    return *g_host;
}

void DialogHost::SetCurrent(std::shared_ptr<IDialogHost> host) {
    std::lock_guard lock(g_mutex);
    g_host = std::move(host);
}

void DialogHost::ClearIf(const IDialogHost* host) {
    std::lock_guard lock(g_mutex);
    if (g_host.get() == host) g_host.reset();
}

bool DialogHost::HasCurrent() {
    std::lock_guard lock(g_mutex);
    return static_cast<bool>(g_host);
}

} // namespace Velmora::Platform
