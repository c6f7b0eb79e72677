/*
 * Reads the status of items from the disk and turns it into the form the item objects keep, with
 * path and time helpers beside it. Status flows one way: ReadRawStatusAt makes the system call,
 * ToItemStatus converts the result, ReadItemStatusAt joins the two and returns an errno value, and
 * ReadItemStatus turns that value into an exception. Code that wants to skip a vanished entry
 * calls the errno form.
 */
#include "Platform/Storage/StorageItem.h"

#include "Platform/Storage/StorageErrors.h"
#include "Platform/Storage/StorageInternal.h"

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>

namespace Velmora::Platform::Storage {

namespace Internal {

// A NUL is refused because system calls stop at it: "a", NUL, "b" would open "a". The text in what
// begins the error message.
void RequirePlainName(const std::string& name, const char* what) {
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos ||
        name.find('\0') != std::string::npos) {
        throw std::invalid_argument(std::string(what) + " must be a plain file name, not '" + name + "'.");
    }
}

// Works on text alone, without resolving links: "/a/b/../c/" becomes "/a/c". A relative path is
// taken from the current directory.
std::string NormalAbsolute(const std::string& path) {
    std::filesystem::path p(path);
    if (!p.is_absolute()) p = std::filesystem::absolute(p);
    std::string s = p.lexically_normal().string();
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
}

// Join("/", "a") gives "/a", and so does an empty dir. The name is appended unchecked.
std::string Join(const std::string& dir, const std::string& name) {
    if (!dir.empty() && dir.back() == '/') return dir + name;
    return dir + "/" + name;
}

int ReadRawStatusAt(int dirFd, const char* name, bool noFollow, RawStatus& raw) {
    struct statx sx {};
    unsigned mask = STATX_TYPE | STATX_MODE | STATX_SIZE | STATX_MTIME | STATX_CTIME | STATX_BTIME | STATX_INO | STATX_NLINK;
    // On failure raw is left untouched. With noFollow unset the target of a link is described, so
    // IsSymlink stays false.
    if (::statx(dirFd, name, noFollow ? AT_SYMLINK_NOFOLLOW : 0, mask, &sx) != 0) return errno;
    raw.IsSymlink = S_ISLNK(sx.stx_mode);
    raw.IsRegular = S_ISREG(sx.stx_mode);
    raw.IsDirectory = S_ISDIR(sx.stx_mode);
    raw.Size = sx.stx_size;
    // Packs both halves into one number for comparing: major 8, minor 1 gives 8 * 2^32 + 1 =
    // 34359738369.
    raw.Device = (static_cast<std::uint64_t>(sx.stx_dev_major) << 32) | sx.stx_dev_minor;
    raw.Inode = sx.stx_ino;
    // stx_mask tells which fields the file system really filled in; without a link count, 0 stands
    // for not known.
    raw.Links = (sx.stx_mask & STATX_NLINK) ? sx.stx_nlink : 0;
    raw.ModifiedSeconds = sx.stx_mtime.tv_sec;
    raw.ModifiedNanoseconds = sx.stx_mtime.tv_nsec;
    raw.ChangedNanoseconds = static_cast<std::int64_t>(sx.stx_ctime.tv_sec) * 1'000'000'000 + sx.stx_ctime.tv_nsec;
    // Not every file system records a birth time; the status-change time stands in then.
    const auto& created = (sx.stx_mask & STATX_BTIME) ? sx.stx_btime : sx.stx_ctime;
    raw.CreatedSeconds = created.tv_sec;
    raw.CreatedNanoseconds = created.tv_nsec;
    // Looks at the owner's write bit only: 0444 is read-only, 0644 is not. It does not tell
    // whether this process may write.
    raw.ReadOnly = (sx.stx_mode & S_IWUSR) == 0;
    return 0;
}

ItemStatus ToItemStatus(const RawStatus& raw) {
    ItemStatus status;
    status.IsDirectory = raw.IsDirectory;
    status.Size = raw.Size;
    status.Device = raw.Device;
    status.Inode = raw.Inode;
    status.Links = raw.Links;
    // The nanoseconds count forward from the second even before 1970: -1 s and 500'000'000 ns give
    // -500'000'000, half a second before the epoch.
    status.ModifiedNanoseconds = raw.ModifiedSeconds * 1'000'000'000 + raw.ModifiedNanoseconds;
    status.ChangedNanoseconds = raw.ChangedNanoseconds;
    status.DateCreated = DateTimeOffset::FromUnixLocal(raw.CreatedSeconds, raw.CreatedNanoseconds);
    status.DateModified = DateTimeOffset::FromUnixLocal(raw.ModifiedSeconds, raw.ModifiedNanoseconds);
    FileAttributes attributes = status.IsDirectory ? FileAttributes::Directory : FileAttributes::Archive;
    if (raw.ReadOnly) attributes = attributes | FileAttributes::ReadOnly;
    status.Attributes = attributes;
    return status;
}

// ItemStatus has no place for the link and regular flags, so they come back separately. On failure
// none of the outputs is changed.
int ReadItemStatusAt(int dirFd, const char* name, bool noFollow, ItemStatus& status, bool& isSymlink, bool& isRegular) {
    RawStatus raw;
    if (int err = ReadRawStatusAt(dirFd, name, noFollow, raw)) return err;
    isSymlink = raw.IsSymlink;
    isRegular = raw.IsRegular;
    status = ToItemStatus(raw);
    return 0;
}

} // namespace Internal

StorageItem::StorageItem(std::string path, const ItemStatus& status)
    : path_(std::move(path)), status_(status) {}

std::string StorageItem::Name() const {
    // What std::filesystem's filename() gives for these paths, without building a path.
    const auto slash = path_.rfind('/');
    if (slash == std::string::npos) return path_;
    // Covers the root: for "/" the part after the slash would be empty.
    if (slash + 1 == path_.size()) return path_;
    return path_.substr(slash + 1);
}

// Leaves the status kept in the object as it was, so StatusWhenMade may differ from this result.
Task<BasicProperties> StorageItem::GetBasicPropertiesAsync() {
    auto status = ReadItemStatus(path_);
    co_return BasicProperties{status.Size, status.DateModified};
}

DateTimeOffset StatusClockStep() {
    const auto read = [](clockid_t clock) {
        timespec t{};
        ::clock_gettime(clock, &t);
        return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
    };
    // A change is stamped no earlier than the coarse clock at that moment, and a change made
    // before now no later than the precise clock now: once the coarse clock has reached the
    // precise one, the two kinds of change are told apart by the coarse time.
    const auto precise = read(CLOCK_REALTIME);
    auto coarse = read(CLOCK_REALTIME_COARSE);
    // It steps every tick (1-10 ms); the bound only guards against a clock that stalls.
    for (int i = 0; i < 500 && coarse < precise; ++i) {
        const timespec pause{0, 100'000};
        ::nanosleep(&pause, nullptr);
        coarse = read(CLOCK_REALTIME_COARSE);
    }
    return DateTimeOffset::FromUnixLocal(coarse / 1'000'000'000, coarse % 1'000'000'000);
}

bool SetModifiedTime(const std::string& path, DateTimeOffset time) {
    // One tick is 100 ns, so ticks since the Unix epoch times 100 are nanoseconds.
    const std::int64_t ns = (time.UtcTicks() - DateTimeOffset::UnixEpochTicks) * 100;
    std::int64_t seconds = ns / 1'000'000'000, rest = ns % 1'000'000'000;
    // Division rounds toward zero, but utimensat wants nanoseconds from 0 to 999'999'999. For -100
    // ns, seconds 0 and rest -100 become -1 and 999'999'900.
    if (rest < 0) {
        --seconds;
        rest += 1'000'000'000;
    }
    // UTIME_OMIT leaves the access time alone.
    const timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(seconds), static_cast<long>(rest)}};
    return ::utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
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
