/*
 * Hands a web address to the platform launcher and finishes when that call does.
 */
#include "Tamsel/CoreWebService.h"

#include "Platform/Launcher.h"

namespace Velmora::Tamsel {

Platform::Task<void> CoreWebService::LaunchUrlFromBrowser(std::string url) {
    co_await Platform::Launcher::LaunchUriAsync(std::move(url));
}

} // namespace Velmora::Tamsel
