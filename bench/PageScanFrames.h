#pragma once
#include <string>
#include <vector>

namespace Velmora::Bench {

// The "page-scan" mode: frame gaps of the duplicate-scan page while it scans the folders to a
// filled list and while it sorts that list; arguments: [--sort KEY] FOLDER...
int RunPageScanFrames(const std::vector<std::string>& arguments);

} // namespace Velmora::Bench
