/*
 * Supplies a fixed list of video extensions and builds the scan's query options from it.
 */
#include "Services/VideoScanComponentService.h"

namespace Velmora::Services {

const std::vector<std::string>& VideoScanComponentService::Extensions() {
    // Built once, on the first call, so the returned reference stays valid afterwards.
    static const std::vector<std::string> extensions{".mp4", ".avi", ".vob", ".mkv", ".flv", ".3gp", ".mov", ".wmv"};
    return extensions;
}

std::shared_ptr<Platform::Storage::QueryOptions> VideoScanComponentService::InitializeComponents() {
    return CreateQueryOptions(Extensions());
}

} // namespace Velmora::Services
