/*
 * Finds, inspects, opens, copies and deletes a file on disk without blocking the calling
 * coroutine: the blocking calls run on a worker while the coroutine waits for the result. Each
 * worker lambda captures copies of the paths and options it needs, not the object itself. A copy
 * goes from CopyAsync through CopyFile to CopyBytes, writing either into a replacement for the old
 * file or into a newly created one. An errno from the system calls made here becomes a typed
 * storage exception, mostly by way of ThrowForErrno.
 */
#include "Platform/Storage/StorageFile.h"

#include "Platform/Async/Awaitables.h"
#include "Platform/Storage/FileReplacement.h"
#include "Platform/Storage/RegularFile.h"
#include "Platform/Storage/StorageErrors.h"
#include "Platform/Storage/StorageFolder.h"
#include "Platform/Storage/StorageInternal.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace Velmora::Platform::Storage {

namespace {

// Closes a descriptor when the scope ends.
struct Fd {
    // -1 means nothing is held, so when the open that should fill it throws or fails, the
    // destructor closes nothing.
    int fd = -1;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

// Copies from the current offset of both descriptors until read returns 0, up to 256 KiB at a
// time. Both descriptors stay open; they belong to the caller.
void CopyBytes(int from, int to, const std::string& fromPath, const std::string& toPath) {
    std::vector<char> buffer(1 << 18);
    for (;;) {
        ssize_t n = ::read(from, buffer.data(), buffer.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            ThrowForErrno(errno, "Cannot read", fromPath);
        }
        if (n == 0) break;
        // A write may take fewer bytes than asked: if 100000 of 262144 are taken, the next call
        // starts at byte 100000 with 162144 left.
        ssize_t done = 0;
        while (done < n) {
            ssize_t w = ::write(to, buffer.data() + done, static_cast<std::size_t>(n - done));
            if (w < 0) {
                if (errno == EINTR) continue;
                ThrowForErrno(errno, "Cannot write", toPath);
            }
            done += w;
        }
    }
}

// "name (n).ext"; a name without an extension (or a dot file) gets the number at its end.
std::string NumberedName(const std::string& name, int n) {
    // Only the last dot counts: "a.tar.gz" with 2 becomes "a.tar (2).gz", while ".profile" becomes
    // ".profile (2)".
    auto dot = name.rfind('.');
    std::string suffix = " (" + std::to_string(n) + ")";
    if (dot == std::string::npos || dot == 0) return name + suffix;
    return name.substr(0, dot) + suffix + name.substr(dot);
}

// Copies source into folder and returns the full path of the copy.
std::string CopyFile(const std::string& source, const std::string& folder, const std::string& name,
                     NameCollisionOption option) {
    Fd in;
    in.fd = RegularFile::Open(source, O_RDONLY);
    struct stat st {};
    if (::fstat(in.fd, &st) != 0) ThrowForErrno(errno, "Cannot read the properties of", source);
    // Only the read, write and execute bits are carried over; set-user-ID, set-group-ID and sticky
    // bits are dropped.
    mode_t mode = st.st_mode & 0777;

    if (option == NameCollisionOption::ReplaceExisting) {
        // A failed copy leaves the old file; the copy takes the source's permissions.
        return FileReplacement::Replace(Internal::Join(folder, name),
                                        [&](int out) { CopyBytes(in.fd, out, source, Internal::Join(folder, name)); },
                                        mode);
    }

    // The first try uses the plain name, so numbering starts at 2. Only GenerateUniqueName gets
    // past the first round.
    for (int n = 1; n <= 10000; ++n) {
        std::string candidate = Internal::Join(folder, n == 1 ? name : NumberedName(name, n));
        Fd out;
        // O_EXCL makes the existence check and the creation one step, so a file that appears in
        // between is never overwritten.
        out.fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (out.fd < 0) {
            // Nothing has been read from the source yet, so the next candidate still gets the
            // whole content.
            if (errno == EEXIST && option == NameCollisionOption::GenerateUniqueName) continue;
            if (errno == EEXIST) throw UnexpectedStorageException("A file named '" + candidate + "' already exists.", EEXIST);
            ThrowForErrno(errno, "Cannot create", candidate);
        }
        try {
            CopyBytes(in.fd, out.fd, source, candidate);
            // fsync brings out write errors the system had put off, while the incomplete copy can
            // still be removed.
            if (::fsync(out.fd) != 0) ThrowForErrno(errno, "Cannot write", candidate);
        } catch (...) {
            ::unlink(candidate.c_str());
            throw;
        }
        return candidate;
    }
    throw UnexpectedStorageException("No free name for a copy of '" + name + "' in '" + folder + "'.");
}

} // namespace

StorageFile::StorageFile(std::string path, const ItemStatus& status, bool sizeIsPrefetched)
    : StorageItem(std::move(path), status), sizeIsPrefetched_(sizeIsPrefetched) {}

Task<std::shared_ptr<StorageFile>> StorageFile::GetFileFromPathAsync(const std::string& path) {
    std::string full = Internal::NormalAbsolute(path);
    auto reading = Internal::OffUiThread([full] { return ReadItemStatus(full); });
    auto status = co_await reading;
    // Thrown directly because KindOfErrno would sort EISDIR under Unexpected, and callers are
    // promised NotFoundException for a folder.
    if (status.IsDirectory) throw NotFoundException("'" + full + "' is a folder, not a file.", EISDIR);
    co_return std::make_shared<StorageFile>(full, status);
}

std::string StorageFile::FileType() const {
    auto dot = Name().rfind('.');
    return dot == std::string::npos ? std::string() : Name().substr(dot);
}

Task<BasicProperties> StorageFile::GetBasicPropertiesAsync() {
    // Answers without touching the disk, so a change made since the status was read does not show.
    if (sizeIsPrefetched_) co_return BasicProperties{Status().Size, Status().DateModified};
    auto self = shared_from_this();
    std::string path = Path();
    // The status call may block on a slow drive, so it runs on a worker.
    auto work = RunOnWorker([path] { return ReadItemStatus(path); });
    auto status = co_await work;
    co_return BasicProperties{status.Size, status.DateModified};
}

Task<std::shared_ptr<RandomAccessStream>> StorageFile::OpenAsync(FileAccessMode mode) {
    bool writable = mode == FileAccessMode::ReadWrite;
    // Keeps this object alive while the coroutine is suspended; Path() is called again after the
    // wait.
    auto self = shared_from_this();
    std::string path = Path();
    // Opening may block on a slow drive, so it runs on a worker; a pipe is refused there.
    auto work = RunOnWorker([path, writable] { return RegularFile::Open(path, writable ? O_RDWR : O_RDONLY); });
    int fd = co_await work;
    co_return std::make_shared<RandomAccessStream>(fd, Path(), writable);
}

Task<std::shared_ptr<StorageFile>> StorageFile::CopyAsync(std::shared_ptr<StorageFolder> folder,
                                                          std::string desiredNewName, NameCollisionOption option) {
    auto self = shared_from_this();
    if (!folder) throw std::invalid_argument("The destination folder is missing.");
    Internal::RequirePlainName(desiredNewName, "The name of a copy");
    std::string source = Path();
    std::string destination = folder->Path();
    // A named awaiter: a temporary lambda inside co_await is destroyed twice by GCC 12.
    auto work = RunOnWorker([source, destination, desiredNewName, option] {
        // The target can differ from the desired name, such as "a (2).txt" for "a.txt", so the new
        // object is built from the returned path.
        std::string target = CopyFile(source, destination, desiredNewName, option);
        return std::make_shared<StorageFile>(target, ReadItemStatus(target));
    });
    auto copied = co_await work;
    co_return copied;
}

Task<void> StorageFile::DeleteAsync(StorageDeleteOption option) {
    auto self = shared_from_this();
    std::string path = Path();
    // A named awaiter: a temporary lambda inside co_await is destroyed twice by GCC 12.
    auto work = RunOnWorker([path, option] {
        if (option == StorageDeleteOption::Default) {
            Internal::MoveToTrash(path);
        } else if (::unlink(path.c_str()) != 0) {
            // A file that is already gone gives ENOENT and so a NotFoundException; deleting it
            // twice is not silently accepted.
            ThrowForErrno(errno, "Cannot delete", path);
        }
    });
    co_await work;
}

} // namespace Velmora::Platform::Storage
