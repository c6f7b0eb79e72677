#pragma once
#include "Platform/Storage/QueryOptions.h"

#include <memory>

namespace Velmora::Interfaces {

// One kind of duplicate scan: builds the file-query options of its kind.
class IScanComponentService {
public:
    virtual ~IScanComponentService() = default;
    // New options (extensions, deep, indexer when available, size prefetch). Empties the
    // folder-access list, so every earlier token stops resolving.
    virtual std::shared_ptr<Platform::Storage::QueryOptions> InitializeComponents() = 0;
};

} // namespace Velmora::Interfaces
