#pragma once
#include "Interfaces/IScanComponentService.h"

#include <string>
#include <vector>

namespace Velmora::Services {

// The scan of documents.
class DocScanComponentService : public Interfaces::IScanComponentService {
public:
    std::shared_ptr<Platform::Storage::QueryOptions> InitializeComponents() override;
    // The extensions of this kind, in the order of the file-type filter.
    static const std::vector<std::string>& Extensions();
};

} // namespace Velmora::Services
