#include "Platform/Pickers.h"

#include <mutex>
#include <stdexcept>

namespace Velmora::Platform {

namespace {
std::mutex g_mutex;
std::shared_ptr<IPickerHost> g_host;
} // namespace

IPickerHost& Pickers::Current() {
    std::lock_guard lock(g_mutex);
    if (!g_host) throw std::logic_error("No window is available to show a picker.");
    return *g_host;
}

void Pickers::SetCurrent(std::shared_ptr<IPickerHost> host) {
    std::lock_guard lock(g_mutex);
    g_host = std::move(host);
}

void Pickers::ClearIf(const IPickerHost* host) {
    std::lock_guard lock(g_mutex);
    if (g_host.get() == host) g_host.reset();
}

} // namespace Velmora::Platform
