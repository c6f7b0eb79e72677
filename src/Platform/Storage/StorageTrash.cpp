#include "Platform/Storage/StorageErrors.h"
#include "Platform/Storage/StorageInternal.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace Velmora::Platform::Storage::Internal {

// The freedesktop.org Trash, written directly so that a file name is bytes from end to
// end: the item moves into files/ and its .trashinfo names the original path
// percent-encoded, which restores any name, UTF-8 or not. There is no silent fallback to
// erasing.
namespace {

std::string PercentEncoded(const std::string& path) {
    static constexpr char Hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : path) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                           c == '.' || c == '_' || c == '~' || c == '/';
        if (plain) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += Hex[c >> 4];
            out += Hex[c & 0xF];
        }
    }
    return out;
}

bool MakeDir(const std::string& path) { return ::mkdir(path.c_str(), 0700) == 0 || errno == EEXIST; }

bool IsPlainDir(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsOwnPlainDir(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid();
}

// A trash folder with its files/ and info/ parts, created when missing.
bool PrepareTrash(const std::string& trash) {
    return MakeDir(trash) && IsPlainDir(trash) && MakeDir(trash + "/files") && MakeDir(trash + "/info") &&
           IsPlainDir(trash + "/files") && IsPlainDir(trash + "/info");
}

// The same for a trash folder on a shared drive, where another user may have made the
// folder first to read or remove what is put into it: every part must be the user's own.
bool PrepareOwnTrash(const std::string& trash) {
    return PrepareTrash(trash) && IsOwnPlainDir(trash) && IsOwnPlainDir(trash + "/files") &&
           IsOwnPlainDir(trash + "/info");
}

// path with its folder resolved (the item itself, a link perhaps, stays as it is), so the
// drive's top folder and the recorded path below it are where the item really lies.
std::string WithRealFolder(const std::string& path) {
    const auto slash = path.rfind('/');
    const std::string folder = slash == 0 ? "/" : path.substr(0, slash);
    char real[PATH_MAX];
    if (!::realpath(folder.c_str(), real)) ThrowForErrno(errno, "Cannot move to the trash", path);
    const std::string base = real;
    return (base == "/" ? "" : base) + path.substr(slash);
}

std::string HomeTrash() {
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data == '/') return std::string(data) + "/Trash";
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : "/") + "/.local/share/Trash";
}

// The mount point holding path: the last parent folder on the same device.
std::string TopDirectory(const std::string& path, dev_t device) {
    std::string top = path;
    for (;;) {
        auto slash = top.rfind('/');
        std::string parent = slash == 0 ? "/" : top.substr(0, slash);
        struct stat st {};
        if (parent == top || ::stat(parent.c_str(), &st) != 0 || st.st_dev != device) return top;
        top = parent;
        if (top == "/") return top;
    }
}

struct Target {
    std::string trash;
    std::string recordedPath; // absolute for the home trash, relative to the top directory otherwise
};

Target ChooseTrash(const std::string& path, dev_t device) {
    std::string home = HomeTrash();
    auto slash = home.rfind('/');
    std::string homeParent = slash == 0 ? "/" : home.substr(0, slash);
    struct stat st {};
    std::error_code ignored;
    std::filesystem::create_directories(homeParent, ignored); // a missing ~/.local/share
    if (::stat(homeParent.c_str(), &st) == 0 && st.st_dev == device) {
        if (!PrepareTrash(home)) throw UnexpectedStorageException("Cannot prepare the trash folder '" + home + "'.");
        return {home, PercentEncoded(path)};
    }
    const std::string top = TopDirectory(path, device);
    const std::string uid = std::to_string(::getuid());
    const std::string base = top == "/" ? "" : top;
    const std::string relative = path.substr(base.size() + 1);
    // An administrator-made $topdir/.Trash (sticky, not a link) holds one folder per user.
    struct stat shared {};
    if (::lstat((base + "/.Trash").c_str(), &shared) == 0 && S_ISDIR(shared.st_mode) && (shared.st_mode & S_ISVTX) &&
        PrepareOwnTrash(base + "/.Trash/" + uid)) {
        return {base + "/.Trash/" + uid, PercentEncoded(relative)};
    }
    if (PrepareOwnTrash(base + "/.Trash-" + uid)) return {base + "/.Trash-" + uid, PercentEncoded(relative)};
    throw UnexpectedStorageException("Cannot move '" + path + "' to the trash: no trash folder can be used on its drive.");
}

std::string DeletionDate() {
    std::time_t now = std::time(nullptr);
    std::tm local {};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    return text;
}

} // namespace

void MoveToTrash(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) ThrowForErrno(errno, "Cannot move to the trash", path);
    const std::string full = WithRealFolder(NormalAbsolute(path));
    const Target target = ChooseTrash(full, st.st_dev);
    const std::string name = full.substr(full.rfind('/') + 1);
    const std::string content =
        "[Trash Info]\nPath=" + target.recordedPath + "\nDeletionDate=" + DeletionDate() + "\n";

    // The info file is claimed first (O_EXCL), so two deletions never share a name.
    for (int n = 1; n <= 10000; ++n) {
        const std::string entry = n == 1 ? name : name + "." + std::to_string(n);
        const std::string info = target.trash + "/info/" + entry + ".trashinfo";
        int fd = ::open(info.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            ThrowForErrno(errno, "Cannot move to the trash", path);
        }
        const bool written = ::write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size()) &&
                             ::fsync(fd) == 0;
        const int writeError = errno;
        ::close(fd);
        if (!written) {
            ::unlink(info.c_str());
            ThrowForErrno(writeError ? writeError : EIO, "Cannot move to the trash", path);
        }
        const std::string stored = target.trash + "/files/" + entry;
        struct stat existing {};
        if (::lstat(stored.c_str(), &existing) == 0) {
            ::unlink(info.c_str());
            continue;
        }
        if (::rename(full.c_str(), stored.c_str()) != 0) {
            const int err = errno;
            ::unlink(info.c_str());
            ThrowForErrno(err, "Cannot move to the trash", path);
        }
        return;
    }
    throw UnexpectedStorageException("Cannot move '" + path + "' to the trash: no free name in '" + target.trash + "'.");
}

} // namespace Velmora::Platform::Storage::Internal
