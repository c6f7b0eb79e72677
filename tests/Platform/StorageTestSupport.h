#pragma once
#include "Platform/Async/Task.h"
#include "Support/TestSupport.h"

#include <filesystem>
#include <string>
#include <unistd.h>

namespace Velmora::Tests {

// Drives the dispatcher until the task is done and returns its result (or rethrows).
template <typename T>
T Await(Platform::Task<T> task) {
    TestDispatcher()->RunUntilIdle();
    return task.Result();
}

// Permission tests mean nothing for root, who may read everything.
inline bool RunningAsRoot() { return ::geteuid() == 0; }

} // namespace Velmora::Tests
