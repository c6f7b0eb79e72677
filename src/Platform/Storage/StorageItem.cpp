#include "Platform/Storage/StorageItem.h"

#include "Platform/Storage/StorageErrors.h"
#include "Platform/Storage/StorageInternal.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>

namespace Velmora::Platform::Storage {

namespace Internal {

void RequirePlainName(const std::string& name, const char* what) {
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos ||
        name.find('\0') != std::string::npos) {
        throw std::invalid_argument(std::string(what) + " must be a plain file name, not '" + name + "'.");
    }
}

std::string NormalAbsolute(const std::string& path) {
    std::filesystem::path p(path);
    if (!p.is_absolute()) p = std::filesystem::absolute(p);
    std::string s = p.lexically_normal().string();
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
}

std::string Join(const std::string& dir, const std::string& name) {
    if (!dir.empty() && dir.back() == '/') return dir + name;
    return dir + "/" + name;
}

int ReadItemStatusAt(int dirFd, const char* name, bool noFollow, ItemStatus& status, bool& isSymlink, bool& isRegular) {
    struct statx sx {};
    unsigned mask = STATX_TYPE | STATX_MODE | STATX_SIZE | STATX_MTIME | STATX_CTIME | STATX_BTIME | STATX_INO | STATX_NLINK;
    if (::statx(dirFd, name, noFollow ? AT_SYMLINK_NOFOLLOW : 0, mask, &sx) != 0) return errno;
    isSymlink = S_ISLNK(sx.stx_mode);
    isRegular = S_ISREG(sx.stx_mode);
    status.IsDirectory = S_ISDIR(sx.stx_mode);
    status.Size = sx.stx_size;
    status.Device = (static_cast<std::uint64_t>(sx.stx_dev_major) << 32) | sx.stx_dev_minor;
    status.Inode = sx.stx_ino;
    status.Links = (sx.stx_mask & STATX_NLINK) ? sx.stx_nlink : 0;
    status.ModifiedNanoseconds = static_cast<std::int64_t>(sx.stx_mtime.tv_sec) * 1'000'000'000 + sx.stx_mtime.tv_nsec;
    status.ChangedNanoseconds = static_cast<std::int64_t>(sx.stx_ctime.tv_sec) * 1'000'000'000 + sx.stx_ctime.tv_nsec;
    // Not every file system records a birth time; the status-change time stands in then.
    const auto& created = (sx.stx_mask & STATX_BTIME) ? sx.stx_btime : sx.stx_ctime;
    status.DateCreated = DateTimeOffset::FromUnixLocal(created.tv_sec, created.tv_nsec);
    status.DateModified = DateTimeOffset::FromUnixLocal(sx.stx_mtime.tv_sec, sx.stx_mtime.tv_nsec);
    FileAttributes attributes = status.IsDirectory ? FileAttributes::Directory : FileAttributes::Archive;
    if ((sx.stx_mode & S_IWUSR) == 0) attributes = attributes | FileAttributes::ReadOnly;
    status.Attributes = attributes;
    return 0;
}

} // namespace Internal

StorageItem::StorageItem(std::string path, const ItemStatus& status)
    : path_(std::move(path)), status_(status) {}

std::string StorageItem::Name() const {
    // What std::filesystem's filename() gives for these paths, without building a path.
    const auto slash = path_.rfind('/');
    if (slash == std::string::npos) return path_;
    if (slash + 1 == path_.size()) return path_;
    return path_.substr(slash + 1);
}

Task<BasicProperties> StorageItem::GetBasicPropertiesAsync() {
    auto status = ReadItemStatus(path_);
    co_return BasicProperties{status.Size, status.DateModified};
}

ItemStatus ReadItemStatus(const std::string& path, bool noFollow) {
    ItemStatus status;
    bool isSymlink = false, isRegular = false;
    if (int err = Internal::ReadItemStatusAt(AT_FDCWD, path.c_str(), noFollow, status, isSymlink, isRegular)) {
        ThrowForErrno(err, "Cannot read the properties of", path);
    }
    return status;
}

} // namespace Velmora::Platform::Storage
