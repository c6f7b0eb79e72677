#pragma once
#include <functional>

namespace Velmora::Platform {

// A fixed set of threads for blocking file and image work. Jobs run in submission order
// as threads come free.
class WorkerPool {
public:
    // Whether the program may end while the job runs, without waiting for it.
    enum class AtExit { Finish, MayAbandon };
    // AtExit::MayAbandon is for work that changes nothing outside the process (reading,
    // grouping, sorting, freeing memory); work that writes anything finishes before the
    // program ends.
    static void Submit(std::function<void()> job, AtExit atExit = AtExit::Finish);
    static unsigned ThreadCount();
    // A lane of its own: its jobs run one at a time, in submission order, on one thread
    // that the pool's jobs never occupy (a long batch of file work cannot hold them up).
    static void SubmitSerial(std::function<void()> job);
    // Whether the calling thread is one of the pool's (or the serial lane's) threads.
    static bool OnWorkerThread();
    // The application is ending: drops the jobs not yet started (of the serial lane too),
    // waits for the running ones that must finish and stops the threads; later jobs are
    // dropped too. True when every thread has ended; false when some still run work that
    // may be abandoned: the process must then end at once, without running the static
    // destructors (std::_Exit), since those threads still use what they would destroy.
    static bool Shutdown();
};

} // namespace Velmora::Platform
