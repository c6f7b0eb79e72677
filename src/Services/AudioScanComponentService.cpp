/*
 * Builds the query options for an audio scan from a fixed extension list, created on first use and
 * shared by reference with other scans.
 */
#include "Services/AudioScanComponentService.h"

namespace Velmora::Services {

const std::vector<std::string>& AudioScanComponentService::Extensions() {
    static const std::vector<std::string> extensions{".mp3", ".wav", ".wma", ".m4a", ".flac", ".aac", ".asx", ".asf", ".midi"};
    return extensions;
}

std::shared_ptr<Platform::Storage::QueryOptions> AudioScanComponentService::InitializeComponents() {
    return CreateQueryOptions(Extensions());
}

} // namespace Velmora::Services
