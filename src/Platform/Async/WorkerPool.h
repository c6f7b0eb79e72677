#pragma once
#include <functional>

namespace Velmora::Platform {

// A fixed set of threads for blocking file and image work. Jobs run in submission order
// as threads come free.
class WorkerPool {
public:
    static void Submit(std::function<void()> job);
    static unsigned ThreadCount();
    // The application is ending: drops the jobs not yet started, waits for the running ones
    // and stops the threads; later jobs are dropped too.
    static void Shutdown();
};

} // namespace Velmora::Platform
