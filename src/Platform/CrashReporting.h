#pragma once
#include <exception>
#include <string>

namespace Velmora::Platform {

// Crash and usage reporting: reports are written as small JSON files into the
// "CrashReports" folder of the local folder. Started once per process with the
// application key from configuration.
class CrashReporting {
public:
    static void Start(const std::string& appKey, bool usageAnalytics, bool crashReports);
    // Writes one report for a handled error. Never throws.
    static void TrackError(std::exception_ptr error, const std::string& message);
    static std::string ReportsFolder();
};

} // namespace Velmora::Platform
