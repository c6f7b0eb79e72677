#pragma once
#include "Platform/DateTimeOffset.h"

#include <cstdint>

namespace Velmora::Platform::Storage {

// Size and modification time of a storage item, as read at one moment.
struct BasicProperties {
    std::uint64_t Size = 0;
    DateTimeOffset DateModified;
};

} // namespace Velmora::Platform::Storage
