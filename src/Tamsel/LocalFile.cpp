/*
 * Works on files with blocking POSIX calls and reports failures as std::system_error. Replacing
 * content follows a strict order: resolve a link, fill a temporary file in the target's folder,
 * flush it, close it, then rename it over the target. Until the rename the old content is
 * untouched. Reading a whole file is built on the chunked read, with a consumer that never stops
 * it.
 */
#include "Tamsel/LocalFile.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Velmora::Tamsel {

namespace fs = std::filesystem;

namespace {
// The error number is passed in, so a condition found by a check, such as a folder given as the
// file, can be reported like a failed call.
[[noreturn]] void Fail(const std::string& action, const std::string& path, int error) {
    throw std::system_error(error, std::generic_category(), action + " \"" + path + "\"");
}

// Sole owner of a descriptor; a copy would close the same number twice. A negative value is
// accepted, so the result of a failed open can be wrapped first and tested afterwards.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return fd_; }
    // Closes now so a failing close (delayed write error) is seen.
    int Close() {
        int r = ::close(fd_);
        // Cleared even when closing failed, so the destructor does not close the number again.
        fd_ = -1;
        return r;
    }

private:
    int fd_;
};

// A write may take fewer bytes than offered: if 4 of 10 are taken, the next round offers the other
// 6.
void WriteAll(int fd, std::string_view bytes, const std::string& path) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            Fail("Cannot write", path, errno);
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

// Creates a new file named ".velmora-<random>.tmp" in the folder (a fixed length, so a
// target whose own name is near the length limit can still be replaced). The mode 0666 lets the umask
// decide the permissions of a file that did not exist before.
int CreateTemporaryBeside(const fs::path& target, std::string& tempPath) {
    std::random_device seed;
    std::mt19937_64 random(seed());
    static constexpr char Letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string suffix;
        // The array's size is 37 with its terminating NUL, so the remainder is taken by 36 and the
        // index stays within 0 to 35.
        for (int i = 0; i < 8; ++i) suffix += Letters[random() % (sizeof Letters - 1)];
        tempPath = (target.parent_path() / (".velmora-" + suffix + ".tmp")).string();
        // O_EXCL refuses a name that is already taken, so no other file is opened by accident;
        // only that case leads to another attempt with a new name.
        int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) return fd;
        if (errno != EEXIST) Fail("Cannot create a file beside", target.string(), errno);
    }
    Fail("Cannot create a file beside", target.string(), EEXIST);
}
} // namespace

void LocalFile::ReplaceContent(const std::string& path, std::string_view bytes) {
    fs::path target(path);
    std::error_code ec;
    if (fs::is_symlink(fs::symlink_status(target, ec))) target = fs::weakly_canonical(target);
    if (target.filename().empty()) Fail("Cannot write", path, EISDIR);
    // A bare name such as "a.json" becomes "./a.json", which gives the folder flush at the end a
    // path it can open.
    if (target.parent_path().empty()) target = fs::path(".") / target;

    struct stat existing {};
    const bool exists = ::stat(target.c_str(), &existing) == 0;
    if (exists && S_ISDIR(existing.st_mode)) Fail("Cannot write", path, EISDIR);

    std::string tempPath;
    Descriptor file(CreateTemporaryBeside(target, tempPath));
    try {
        // The owner is set before the mode because a change of owner can clear the set-user-ID and
        // set-group-ID bits.
        if (exists) {
            // Best effort: the replacement keeps the owner and permissions of the old file.
            (void)::fchown(file.Get(), existing.st_uid, existing.st_gid);
            (void)::fchmod(file.Get(), existing.st_mode & 07777);
        }
        WriteAll(file.Get(), bytes, path);
        // Flushed before the rename; otherwise a crash could leave the target's name on incomplete
        // content.
        if (::fsync(file.Get()) != 0) Fail("Cannot write", path, errno);
        if (file.Close() != 0) Fail("Cannot write", path, errno);
        if (::rename(tempPath.c_str(), target.c_str()) != 0) Fail("Cannot replace", path, errno);
    } catch (...) {
        ::unlink(tempPath.c_str());
        throw;
    }
    // Make the rename itself durable; the new content is already in place either way.
    int dir = ::open(target.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        (void)::fsync(dir);
        ::close(dir);
    }
}

void LocalFile::ReadChunks(const std::string& path, const std::function<bool(std::string_view)>& consumer) {
    Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.Get() < 0) Fail("Cannot open", path, errno);
    struct stat st {};
    // Opening a folder for reading succeeds, so it is recognised here.
    if (::fstat(file.Get(), &st) == 0 && S_ISDIR(st.st_mode)) Fail("Cannot read", path, EISDIR);
    // One 64 KiB buffer serves all rounds, so a consumer must copy what it wants to keep beyond
    // its call.
    std::string buffer(1 << 16, '\0');
    for (;;) {
        ssize_t n = ::read(file.Get(), buffer.data(), buffer.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            Fail("Cannot read", path, errno);
        }
        if (n == 0) return;
        if (!consumer(std::string_view(buffer.data(), static_cast<std::size_t>(n)))) return;
    }
}

std::string LocalFile::ReadAll(const std::string& path) {
    std::string content;
    ReadChunks(path, [&](std::string_view chunk) {
        content.append(chunk);
        return true;
    });
    return content;
}

// Without O_TRUNC an existing file keeps its content, and the descriptor is closed on return.
void LocalFile::CreateIfMissing(const std::string& path) {
    Descriptor file(::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666));
    if (file.Get() < 0) Fail("Cannot open", path, errno);
}

} // namespace Velmora::Tamsel
