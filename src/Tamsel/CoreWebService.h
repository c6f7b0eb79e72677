#pragma once
#include "Platform/Async/Task.h"

#include <string>

namespace Velmora::Tamsel {

// Opens web links in the browser.
class CoreWebService {
public:
    // Fails through the task when url is not an absolute address.
    static Platform::Task<void> LaunchUrlFromBrowser(std::string url);
};

} // namespace Velmora::Tamsel
