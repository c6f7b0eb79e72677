#include "Services/CustomTypeScanComponentService.h"

namespace Velmora::Services {

std::shared_ptr<Platform::Storage::QueryOptions> CustomTypeScanComponentService::InitializeComponents() {
    auto extensions = StoredCustomExtensions();
    // A query without any extension would match every file; ".LOL" stands in for none.
    if (extensions.empty()) extensions.push_back(".LOL");
    return CreateQueryOptions(std::move(extensions));
}

} // namespace Velmora::Services
