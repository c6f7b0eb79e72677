/*
 * Builds the query options for an archive scan from a fixed extension list, created on first use
 * and shared by reference with other scans.
 */
#include "Services/ArchiveScanComponentService.h"

namespace Velmora::Services {

const std::vector<std::string>& ArchiveScanComponentService::Extensions() {
    static const std::vector<std::string> extensions{".rar", ".zip", ".iso", ".tar", ".gz", ".7z", ".cab", ".dmg"};
    return extensions;
}

std::shared_ptr<Platform::Storage::QueryOptions> ArchiveScanComponentService::InitializeComponents() {
    return CreateQueryOptions(Extensions());
}

} // namespace Velmora::Services
