#pragma once
#include <string>
#include <vector>

namespace Velmora::Bench {

// The "page-scan" mode: frame gaps of the duplicate-scan page while it scans the folders.
int RunPageScanFrames(const std::vector<std::string>& folders);

} // namespace Velmora::Bench
