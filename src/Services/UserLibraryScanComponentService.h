#pragma once
#include "Interfaces/IScanComponentService.h"

namespace Velmora::Services {

// The scan of the user libraries (pictures, music, videos) for every built-in kind.
class UserLibraryScanComponentService : public Interfaces::IScanComponentService {
public:
    std::shared_ptr<Platform::Storage::QueryOptions> InitializeComponents() override;
};

} // namespace Velmora::Services
