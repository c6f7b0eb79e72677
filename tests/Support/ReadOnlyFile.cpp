/*
 * Takes write permission from a file, tests the result by opening it for writing, and undoes the
 * change on destruction.
 */
#include "Support/ReadOnlyFile.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Velmora::Tests {

ReadOnlyFile::ReadOnlyFile(std::string path) : path_(std::move(path)) {
    ::chmod(path_.c_str(), 0444);
    // Root passes over the mode bits, so it needs the immutable flag as well.
    if (::geteuid() == 0) SetImmutable(true);
    int fd = ::open(path_.c_str(), O_WRONLY);
    writable_ = fd >= 0;
    if (fd >= 0) ::close(fd);
}

ReadOnlyFile::~ReadOnlyFile() {
    // The flag goes first, as an immutable file refuses chmod.
    if (immutable_) SetImmutable(false);
    ::chmod(path_.c_str(), 0644);
}

void ReadOnlyFile::SetImmutable(bool on) {
    int fd = ::open(path_.c_str(), O_RDONLY);
    if (fd < 0) return;
    int flags = 0;
    if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
        // The file's other flags are read first and kept.
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        if (::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0) immutable_ = on;
    }
    ::close(fd);
}

} // namespace Velmora::Tests
