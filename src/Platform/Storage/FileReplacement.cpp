/*
 * Replaces a file by building its successor under a temporary name in the same folder and renaming
 * that over the target. Staying in one folder keeps both names on one file system, which rename
 * needs. Owner and permissions are set on the open descriptor before the callback writes, and the
 * data is flushed before the rename. Until the rename succeeds, a failure closes the descriptor,
 * unlinks the temporary file and rethrows.
 */
#include "Platform/Storage/FileReplacement.h"

#include "Platform/Storage/StorageErrors.h"

#include <cerrno>
#include <filesystem>
#include <random>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Velmora::Platform::Storage {

namespace fs = std::filesystem;

namespace {
// ".velmora-<random>.tmp": a fixed length, so a target whose own name is near the length
// limit can still be replaced.
int CreateTemporaryBeside(const fs::path& target, std::string& tempPath, const std::string& shownPath) {
    std::random_device seed;
    std::mt19937_64 random(seed());
    static constexpr char Letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string suffix;
        for (int i = 0; i < 8; ++i) suffix += Letters[random() % (sizeof Letters - 1)];
        tempPath = (target.parent_path() / (".velmora-" + suffix + ".tmp")).string();
        // O_EXCL makes the call fail when the name is taken, so no existing file is opened by
        // mistake. Only that case (EEXIST) is worth another random name; other errors end the loop
        // at once.
        int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) return fd;
        if (errno != EEXIST) ThrowForErrno(errno, "Cannot create a file beside", shownPath);
    }
    ThrowForErrno(EEXIST, "Cannot create a file beside", shownPath);
}

void WriteAll(int fd, std::string_view bytes, const std::string& path) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            ThrowForErrno(errno, "Cannot write", path);
        }
        // write may accept fewer bytes than asked: if 4096 of 10000 go out, the next round offers
        // the remaining 5904.
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}
} // namespace

std::string FileReplacement::Replace(const std::string& path, const std::function<void(int fd)>& write,
                                     std::optional<mode_t> mode) {
    fs::path target(path);
    std::error_code ec;
    // rename acts on the name itself, so without resolving the link first, the link would be
    // replaced by a plain file.
    if (fs::is_symlink(fs::symlink_status(target, ec))) target = fs::weakly_canonical(target);
    if (target.filename().empty()) ThrowForErrno(EISDIR, "Cannot write", path);
    // A bare "notes.txt" becomes "./notes.txt", which gives the folder flush below a directory it
    // can open.
    if (target.parent_path().empty()) target = fs::path(".") / target;

    struct stat existing {};
    const bool exists = ::stat(target.c_str(), &existing) == 0;
    if (exists && S_ISDIR(existing.st_mode)) ThrowForErrno(EISDIR, "Cannot write", path);

    std::string tempPath;
    int fd = CreateTemporaryBeside(target, tempPath, path);
    try {
        // The owner comes before the mode because a change of owner can clear the set-user-ID and
        // set-group-ID bits. A refused change is tolerated.
        if (exists) (void)::fchown(fd, existing.st_uid, existing.st_gid);
        if (mode) {
            if (::fchmod(fd, *mode & 07777) != 0) ThrowForErrno(errno, "Cannot write", path);
        } else if (exists) {
            if (::fchmod(fd, existing.st_mode & 07777) != 0) ThrowForErrno(errno, "Cannot write", path);
        }
        // The callback must leave fd open and must have handed over anything it buffers when it
        // returns, since the flush and close follow directly.
        write(fd);
        if (::fsync(fd) != 0) ThrowForErrno(errno, "Cannot write", path);
        // fd is cleared before closing so that the handler below does not close the same number
        // twice when close reports an error.
        int closing = fd;
        fd = -1;
        if (::close(closing) != 0) ThrowForErrno(errno, "Cannot write", path);
        if (::rename(tempPath.c_str(), target.c_str()) != 0) ThrowForErrno(errno, "Cannot replace", path);
    } catch (...) {
        if (fd >= 0) ::close(fd);
        ::unlink(tempPath.c_str());
        throw;
    }
    // Make the rename itself durable; the new content is in place either way.
    int dir = ::open(target.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        (void)::fsync(dir);
        ::close(dir);
    }
    return target.string();
}

void FileReplacement::ReplaceContent(const std::string& path, std::string_view bytes) {
    Replace(path, [&](int fd) { WriteAll(fd, bytes, path); });
}

} // namespace Velmora::Platform::Storage
