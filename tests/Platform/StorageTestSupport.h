#pragma once
#include "Platform/Async/Task.h"
#include "Support/TestSupport.h"

#include <filesystem>
#include <string>
#include <unistd.h>

namespace Velmora::Tests {

// Permission tests mean nothing for root, who may read everything.
inline bool RunningAsRoot() { return ::geteuid() == 0; }

} // namespace Velmora::Tests
