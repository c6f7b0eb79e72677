#pragma once
#include <functional>

namespace Velmora::Platform {

// A fixed set of threads for blocking file and image work. Jobs run in submission order
// as threads come free.
class WorkerPool {
public:
    static void Submit(std::function<void()> job);
    static unsigned ThreadCount();
};

} // namespace Velmora::Platform
