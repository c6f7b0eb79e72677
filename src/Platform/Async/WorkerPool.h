#pragma once
#include <functional>

namespace Velmora::Platform {

// A fixed set of threads for blocking file and image work. Jobs run in submission order
// as threads come free.
class WorkerPool {
public:
    static void Submit(std::function<void()> job);
    static unsigned ThreadCount();
    // A lane of its own: its jobs run one at a time, in submission order, on one thread
    // that the pool's jobs never occupy (a long batch of file work cannot hold them up).
    static void SubmitSerial(std::function<void()> job);
    // Whether the calling thread is one of the pool's (or the serial lane's) threads.
    static bool OnWorkerThread();
    // The application is ending: drops the jobs not yet started (of the serial lane too),
    // waits for the running ones and stops the threads; later jobs are dropped too.
    static void Shutdown();
};

} // namespace Velmora::Platform
