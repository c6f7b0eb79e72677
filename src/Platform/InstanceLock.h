#pragma once
#include <memory>
#include <string>

namespace Velmora::Platform {

// One running instance per data folder: an advisory lock on "velmora.lock" in the folder,
// held while the object lives. The system drops it when the process ends in any way, a
// kill included, so a crashed instance never blocks the next start.
class InstanceLock {
public:
    enum class Outcome {
        Acquired,      // this process holds the folder now
        HeldElsewhere, // another running process holds it
        Unavailable,   // the lock file can be neither made nor opened (an unwritable folder)
    };

    // Tries once, without waiting.
    static std::unique_ptr<InstanceLock> TryAcquire(const std::string& folder, Outcome& outcome);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    static constexpr const char* FileName = "velmora.lock";

private:
    explicit InstanceLock(int fd) : fd_(fd) {}
    int fd_;
};

} // namespace Velmora::Platform
