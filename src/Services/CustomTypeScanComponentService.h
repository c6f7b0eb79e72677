#pragma once
#include "Interfaces/IScanComponentService.h"

namespace Velmora::Services {

// The scan of the stored custom extensions.
class CustomTypeScanComponentService : public Interfaces::IScanComponentService {
public:
    std::shared_ptr<Platform::Storage::QueryOptions> InitializeComponents() override;
};

} // namespace Velmora::Services
