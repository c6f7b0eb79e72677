#pragma once
#include <cstdint>
#include <exception>
#include <string>

namespace Velmora::Services {

// What the scan's log lines tell about a caught failure.
struct ScanFailure {
    std::string Message;
    std::int32_t HResult = 0; // the platform-style result code; the generic one when it has none
    std::string Trace;        // where the failure came from: its type, as far as it is known

    static ScanFailure From(std::exception_ptr failure);
};

} // namespace Velmora::Services
