#include "Platform/InstanceLock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace Velmora::Platform {

std::unique_ptr<InstanceLock> InstanceLock::TryAcquire(const std::string& folder, Outcome& outcome) {
    const auto path = folder + "/" + FileName;
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    // A folder that cannot be written may still hold the file from an earlier run; a lock
    // on a descriptor opened for reading works the same.
    if (fd < 0) fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        outcome = Outcome::Unavailable;
        return nullptr;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        outcome = error == EWOULDBLOCK ? Outcome::HeldElsewhere : Outcome::Unavailable;
        return nullptr;
    }
    outcome = Outcome::Acquired;
    return std::unique_ptr<InstanceLock>(new InstanceLock(fd));
}

InstanceLock::~InstanceLock() {
    if (fd_ >= 0) ::close(fd_);
}

} // namespace Velmora::Platform
