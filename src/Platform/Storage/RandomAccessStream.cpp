/*
 * Gives positioned reading and writing over a file descriptor that the object owns. The position
 * lives in position_ and is passed to pread and pwrite, so the descriptor's own offset plays no
 * part. Reads, writes, seeks and size calls first go through EnsureOpen, and after Close they
 * throw std::logic_error.
 */
#include "Platform/Storage/RandomAccessStream.h"

#include "Platform/Storage/StorageErrors.h"

#include <cerrno>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace Velmora::Platform::Storage {

// Takes over fd, which the caller must not close. writable should agree with how fd was opened, as
// it decides whether writes are attempted.
RandomAccessStream::RandomAccessStream(int fd, std::string path, bool writable)
    : fd_(fd), path_(std::move(path)), writable_(writable) {}

RandomAccessStream::~RandomAccessStream() { Close(); }

void RandomAccessStream::EnsureOpen() const {
    if (fd_ < 0) throw std::logic_error("The stream of '" + path_ + "' is closed.");
}

std::uint64_t RandomAccessStream::Size() const {
    EnsureOpen();
    struct stat st {};
    if (::fstat(fd_, &st) != 0) ThrowForErrno(errno, "Cannot read the length of", path_);
    return static_cast<std::uint64_t>(st.st_size);
}

void RandomAccessStream::SetSize(std::uint64_t size) {
    EnsureOpen();
    if (!writable_) throw std::logic_error("The stream of '" + path_ + "' is read-only.");
    if (::ftruncate(fd_, static_cast<off_t>(size)) != 0) ThrowForErrno(errno, "Cannot set the length of", path_);
}

void RandomAccessStream::Seek(std::int64_t offset, SeekOrigin origin) {
    EnsureOpen();
    // With a length of 100, an offset of -10 from the end gives 90, and -101 gives -1, which is
    // refused before position_ changes.
    std::int64_t base = origin == SeekOrigin::End ? static_cast<std::int64_t>(Size()) : 0;
    std::int64_t target = base + offset;
    if (target < 0) {
        throw std::out_of_range("Cannot position '" + path_ + "' before its start (offset " +
                                std::to_string(offset) + (origin == SeekOrigin::End ? " from the end)." : ")."));
    }
    position_ = static_cast<std::uint64_t>(target);
}

std::size_t RandomAccessStream::Read(std::uint8_t* buffer, std::size_t count) {
    EnsureOpen();
    std::size_t done = 0;
    while (done < count) {
        // One call may return less than asked, so the loop continues behind the bytes already read
        // until count is reached or the file ends.
        ssize_t n = ::pread(fd_, buffer + done, count - done, static_cast<off_t>(position_ + done));
        if (n < 0) {
            if (errno == EINTR) continue;
            ThrowForErrno(errno, "Cannot read", path_);
        }
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    // Reached only without an error: after a failed read the position is still where it was, even
    // if some bytes were already copied.
    position_ += done;
    return done;
}

std::vector<std::uint8_t> RandomAccessStream::Read(std::size_t count) {
    std::vector<std::uint8_t> bytes(count);
    // Cuts the vector to what was really read, so its size tells the caller how much there was.
    bytes.resize(Read(bytes.data(), count));
    return bytes;
}

void RandomAccessStream::Write(const std::uint8_t* data, std::size_t count) {
    EnsureOpen();
    if (!writable_) throw std::logic_error("The stream of '" + path_ + "' is read-only.");
    std::size_t done = 0;
    while (done < count) {
        ssize_t n = ::pwrite(fd_, data + done, count - done, static_cast<off_t>(position_ + done));
        if (n < 0) {
            if (errno == EINTR) continue;
            ThrowForErrno(errno, "Cannot write", path_);
        }
        done += static_cast<std::size_t>(n);
    }
    // As in Read, an error leaves the position unchanged, though earlier parts of the data may
    // already be in the file.
    position_ += done;
}

void RandomAccessStream::Write(const std::string& data) {
    Write(reinterpret_cast<const std::uint8_t*>(data.data()), data.size());
}

void RandomAccessStream::Flush() {
    EnsureOpen();
    // A read-only stream has nothing to flush, so the call succeeds without touching the disk.
    if (writable_ && ::fsync(fd_) != 0) ThrowForErrno(errno, "Cannot flush", path_);
}

void RandomAccessStream::Close() {
    if (fd_ >= 0) {
        ::close(fd_);
        // The mark that EnsureOpen tests; it also makes a second Close, or the destructor after
        // Close, do nothing.
        fd_ = -1;
    }
}

} // namespace Velmora::Platform::Storage
