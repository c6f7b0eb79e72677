#pragma once
#include "Interfaces/IScanComponentService.h"

namespace Velmora::Services {

// The scan of every built-in kind plus the stored custom extensions.
class AllFileTypeScanService : public Interfaces::IScanComponentService {
public:
    std::shared_ptr<Platform::Storage::QueryOptions> InitializeComponents() override;
};

} // namespace Velmora::Services
