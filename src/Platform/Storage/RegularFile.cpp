/*
 * Opens and reads files while refusing anything that is not a regular file, such as a pipe, device
 * or folder. ReadAll is built on ReadChunks, which gets its descriptor from Open, so both share
 * that check.
 */
#include "Platform/Storage/RegularFile.h"

#include "Platform/Storage/StorageErrors.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Velmora::Platform::Storage {

namespace {
// Closes the descriptor on every way out of ReadChunks, including an exception from the consumer.
struct Descriptor {
    int fd;
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
};
} // namespace

int RegularFile::Open(const std::string& path, int accessFlags) {
    // O_NONBLOCK keeps the open from waiting on a pipe that has no writer, since the kind of file
    // is known only afterwards. The caller owns the returned descriptor.
    int fd = ::open(path.c_str(), accessFlags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) ThrowForErrno(errno, "Cannot open", path);
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        // Saved first because close may overwrite errno.
        int err = errno;
        ::close(fd);
        ThrowForErrno(err, "Cannot read the properties of", path);
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        throw UnexpectedStorageException("'" + path + "' is not a regular file.", EINVAL);
    }
    int flags = ::fcntl(fd, F_GETFL);
    // The flag was needed only for opening, so callers get a descriptor in normal blocking mode.
    if (flags >= 0) (void)::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

void RegularFile::ReadChunks(const std::string& path, const std::function<bool(std::string_view)>& consumer) {
    Descriptor file{Open(path, O_RDONLY)};
    std::string buffer(1 << 16, '\0');
    for (;;) {
        ssize_t n = ::read(file.fd, buffer.data(), buffer.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            ThrowForErrno(errno, "Cannot read", path);
        }
        if (n == 0) return;
        // The view points into a buffer that the next read overwrites, so a consumer must copy
        // what it wants to keep. Returning false stops early without an error.
        if (!consumer(std::string_view(buffer.data(), static_cast<std::size_t>(n)))) return;
    }
}

std::string RegularFile::ReadAll(const std::string& path, std::uint64_t maxBytes) {
    std::string content;
    ReadChunks(path, [&](std::string_view chunk) {
        // Checked before appending, so content never exceeds maxBytes; a file of exactly maxBytes
        // is accepted.
        if (content.size() + chunk.size() > maxBytes) {
            throw UnexpectedStorageException("'" + path + "' is larger than the " + std::to_string(maxBytes) +
                                             " bytes such a file can have.", EFBIG);
        }
        content.append(chunk);
        return true;
    });
    return content;
}

void RegularFile::CreateIfMissing(const std::string& path) {
    // Without O_TRUNC or O_EXCL, an existing file is opened and closed with its content untouched.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) ThrowForErrno(errno, "Cannot open", path);
    ::close(fd);
}

} // namespace Velmora::Platform::Storage
