/*
 * Turns a fixed list of document extensions into the query options for a scan.
 */
#include "Services/DocScanComponentService.h"

namespace Velmora::Services {

const std::vector<std::string>& DocScanComponentService::Extensions() {
    // Built once, on the first call, and kept until exit, so the returned reference stays valid.
    static const std::vector<std::string> extensions{".azw", ".azw3", ".pdf", ".doc", ".docx", ".rtf", ".odt", ".ods", ".djvu", ".xls", ".xlsx", ".ppt", ".pptx", ".mobi", ".epub"};
    return extensions;
}

std::shared_ptr<Platform::Storage::QueryOptions> DocScanComponentService::InitializeComponents() {
    return CreateQueryOptions(Extensions());
}

} // namespace Velmora::Services
