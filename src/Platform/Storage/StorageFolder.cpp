/*
 * Opens, lists, creates and deletes items below one folder, giving back item objects that carry
 * the status read at that moment. A relative path goes through ResolveAndRead, which refuses what
 * leads out of the folder before it reads the status; the caller then checks that the kind fits
 * and makes the object. Both listings share ListFolder, which runs on a worker and returns plain
 * paths and statuses, so the objects are made after the wait. An errno has to be picked up before
 * another call can change it, as it decides what ThrowForErrno reports.
 */
#include "Platform/Storage/StorageFolder.h"

#include "Platform/Async/Awaitables.h"
#include "Platform/Storage/QueryOptions.h"
#include "Platform/Storage/StorageErrors.h"
#include "Platform/Storage/StorageFile.h"
#include "Platform/Storage/StorageFileQueryResult.h"
#include "Platform/Storage/StorageInternal.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace Velmora::Platform::Storage {

namespace {

// Resolves links, "." and ".." against the disk, so each part of the path must exist; a missing
// one throws.
std::string RealPath(const std::string& path) {
    char buffer[PATH_MAX];
    if (!::realpath(path.c_str(), buffer)) ThrowForErrno(errno, "Cannot open", path);
    return buffer;
}

// Compares text only, so both paths must already be resolved. The added separator keeps siblings
// apart: for root "/a/b" the prefix is "/a/b/", so "/a/b/c" is inside and "/a/bc" is not. Root "/"
// gets no second separator, as "//" would match no resolved path.
bool IsInside(const std::string& real, const std::string& root) {
    if (real == root) return true;
    std::string prefix = root == "/" ? root : root + "/";
    return real.compare(0, prefix.size(), prefix) == 0;
}

// The full path of relativePath below folderPath, after checking that it cannot lead out.
std::string ResolveInside(const std::string& folderPath, const std::string& relativePath) {
    if (relativePath.empty()) throw std::invalid_argument("The relative path is empty.");
    std::filesystem::path rel(relativePath);
    if (rel.is_absolute()) {
        throw PathOutsideFolderException("The path '" + relativePath + "' is absolute; only a path below '" +
                                         folderPath + "' can be opened through this folder.");
    }
    // Has to run before lexically_normal, which would cancel "x/../y" to "y" as text, while on
    // disk x may be a link whose parent lies elsewhere. So even a ".." that stays inside on paper
    // is refused.
    for (const auto& part : rel) {
        if (part == "..") {
            throw PathOutsideFolderException("The path '" + relativePath + "' leads outside the folder '" +
                                             folderPath + "'.");
        }
    }
    // Only "." parts and doubled separators are left to tidy: "sub/./a.txt" becomes "sub/a.txt",
    // and "./" becomes ".", the folder itself.
    const auto normal = rel.lexically_normal();
    if (normal.empty() || normal == ".") {
        throw PathOutsideFolderException("The path '" + relativePath + "' names the folder '" + folderPath +
                                         "' itself, not an item inside it.");
    }
    std::string full = Internal::Join(folderPath, normal.string());
    while (full.size() > 1 && full.back() == '/') full.pop_back();
    // A symbolic link on the way may still point elsewhere: the resolved target must lie
    // inside the resolved folder.
    if (!IsInside(RealPath(full), RealPath(folderPath))) {
        throw PathOutsideFolderException("The path '" + relativePath + "' leads through a symbolic link outside the folder '" +
                                         folderPath + "'.");
    }
    // The path as asked for, not the resolved one, so an item reached through a link inside the
    // folder keeps the link's name.
    return full;
}

// The full path of relativePath below folderPath and its status; resolving the links on the
// way reads the disk too, so both run off the UI thread.
Task<std::pair<std::string, ItemStatus>> ResolveAndRead(std::string folderPath, std::string relativePath) {
    // The lambda owns both strings, so it needs neither the caller's text nor the folder object
    // while a worker runs it.
    auto reading = Internal::OffUiThread([folderPath = std::move(folderPath), relativePath = std::move(relativePath)] {
        std::string full = ResolveInside(folderPath, relativePath);
        // Follows a last link, as the check above did, so the status is the target's. It must be
        // read before full is moved into the pair.
        auto status = ReadItemStatus(full);
        return std::pair{std::move(full), status};
    });
    co_return co_await reading;
}

struct Listed {
    std::string path;
    ItemStatus status;
};

// The direct entries of a folder, by name; symbolic links count as files.
std::vector<Listed> ListFolder(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) ThrowForErrno(errno, "Cannot list the folder", path);
    // On success the stream owns fd and closedir closes it; only on failure is fd closed by hand,
    // with errno saved first because close may change it.
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        int err = errno;
        ::close(fd);
        ThrowForErrno(err, "Cannot list the folder", path);
    }
    std::vector<std::string> names;
    // readdir returns null both at the end and on an error, and only an error sets errno. It is
    // cleared before each call, as the loop body may change it too.
    errno = 0;
    while (auto* entry = ::readdir(dir)) {
        std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(std::move(name));
        errno = 0;
    }
    int readError = errno;
    std::vector<Listed> listed;
    if (readError == 0) {
        // readdir promises no order; this one goes by bytes, so "B" comes before "a".
        std::sort(names.begin(), names.end());
        for (auto& name : names) {
            ItemStatus status;
            bool isLink = false, isRegular = false;
            // Looked up through the open folder, so a rename of that folder midway does no harm.
            // Not following links leaves IsDirectory false for a link to a folder, which is why it
            // is listed as a file.
            int err = Internal::ReadItemStatusAt(::dirfd(dir), name.c_str(), true, status, isLink, isRegular);
            if (err == ENOENT) continue; // gone since it was listed
            if (err != 0) {
                readError = err;
                break;
            }
            listed.push_back({Internal::Join(path, name), status});
        }
    }
    ::closedir(dir);
    // Thrown only after closedir, so a failure does not leak the stream. One entry that cannot be
    // read fails the whole listing.
    if (readError != 0) ThrowForErrno(readError, "Cannot list the folder", path);
    return listed;
}

} // namespace

StorageFolder::StorageFolder(std::string path, const ItemStatus& status) : StorageItem(std::move(path), status) {}

// Follows a last link, so a link to a folder is accepted and the object keeps the link's own path.
Task<std::shared_ptr<StorageFolder>> StorageFolder::GetFolderFromPathAsync(const std::string& path) {
    std::string full = Internal::NormalAbsolute(path);
    auto reading = Internal::OffUiThread([full] { return ReadItemStatus(full); });
    auto status = co_await reading;
    if (!status.IsDirectory) throw NotFoundException("'" + full + "' is not a folder.", ENOTDIR);
    co_return std::make_shared<StorageFolder>(full, status);
}

// From "/a/b", "/a/b/c/d.txt" gives "c/d.txt", "/a/x" gives "../x" and "/a/b" itself gives ".",
// which GetFileAsync refuses as well.
std::string StorageFolder::GetRelativePath(const std::string& folderPath, const std::string& itemPath) {
    return std::filesystem::path(itemPath).lexically_relative(folderPath).string();
}

Task<std::shared_ptr<StorageFile>> StorageFolder::GetFileAsync(const std::string& relativePath) {
    auto resolving = ResolveAndRead(Path(), relativePath);
    auto [full, status] = co_await resolving;
    if (status.IsDirectory) throw NotFoundException("'" + full + "' is a folder, not a file.", EISDIR);
    co_return std::make_shared<StorageFile>(full, status);
}

Task<std::shared_ptr<StorageFolder>> StorageFolder::GetFolderAsync(const std::string& relativePath) {
    auto resolving = ResolveAndRead(Path(), relativePath);
    auto [full, status] = co_await resolving;
    if (!status.IsDirectory) throw NotFoundException("'" + full + "' is not a folder.", ENOTDIR);
    co_return std::make_shared<StorageFolder>(full, status);
}

Task<std::vector<std::shared_ptr<StorageFolder>>> StorageFolder::GetFoldersAsync() {
    // Keeps this folder alive across the wait; the worker gets only a copy of the path.
    auto self = shared_from_this();
    std::string path = Path();
    // A named awaiter: a temporary lambda inside co_await is destroyed twice by GCC 12.
    auto work = RunOnWorker([path] { return ListFolder(path); });
    auto listed = co_await work;
    std::vector<std::shared_ptr<StorageFolder>> folders;
    for (auto& item : listed) {
        if (item.status.IsDirectory) folders.push_back(std::make_shared<StorageFolder>(item.path, item.status));
    }
    co_return folders;
}

Task<std::vector<std::shared_ptr<StorageItem>>> StorageFolder::GetItemsAsync() {
    auto self = shared_from_this();
    std::string path = Path();
    // A named awaiter: a temporary lambda inside co_await is destroyed twice by GCC 12.
    auto work = RunOnWorker([path] { return ListFolder(path); });
    auto listed = co_await work;
    std::vector<std::shared_ptr<StorageItem>> items;
    for (auto& item : listed) {
        if (item.status.IsDirectory) {
            items.push_back(std::make_shared<StorageFolder>(item.path, item.status));
        } else {
            items.push_back(std::make_shared<StorageFile>(item.path, item.status));
        }
    }
    co_return items;
}

Task<std::shared_ptr<StorageFile>> StorageFolder::CreateFileAsync(const std::string& desiredName,
                                                                  CreationCollisionOption option) {
    // Has to come first: the name is joined to the folder path without ResolveInside, so this
    // check is what stops "../x".
    Internal::RequirePlainName(desiredName, "The name of a new file");
    // Never blocks on a pipe that sits under the name; only a regular file is accepted.
    int flags = O_WRONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
    switch (option) {
    case CreationCollisionOption::OpenIfExists: break;
    case CreationCollisionOption::ReplaceExisting: flags |= O_TRUNC; break;
    case CreationCollisionOption::FailIfExists:
    // O_EXCL makes the test and the creation one step, so no other process can slip a file in
    // between. It also fails on an existing link instead of following it.
    case CreationCollisionOption::GenerateUniqueName: flags |= O_EXCL; break;
    }
    auto dot = desiredName.rfind('.');
    // The first pass tries the name as given, later ones put a number before the last dot: "a.txt"
    // becomes "a (2).txt". A name with no dot, or only a leading one, gets it at the end: ".rc"
    // becomes ".rc (2)".
    for (int n = 1; n <= 10000; ++n) {
        std::string name = desiredName;
        if (n > 1) {
            std::string suffix = " (" + std::to_string(n) + ")";
            name = (dot == std::string::npos || dot == 0) ? desiredName + suffix
                                                           : desiredName.substr(0, dot) + suffix + desiredName.substr(dot);
        }
        std::string full = Internal::Join(Path(), name);
        int fd = ::open(full.c_str(), flags, 0644);
        if (fd < 0) {
            // Only GenerateUniqueName goes on to another number; with the other options the first
            // pass returns or throws.
            if (errno == EEXIST && option == CreationCollisionOption::GenerateUniqueName) continue;
            if (errno == EEXIST) throw UnexpectedStorageException("A file named '" + full + "' already exists.", EEXIST);
            ThrowForErrno(errno, "Cannot create", full);
        }
        // Asks the open descriptor rather than the path, so the answer is about the very item that
        // was opened. A failing fstat counts as not regular.
        struct stat st {};
        const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
        ::close(fd);
        if (!regular) throw UnexpectedStorageException("'" + full + "' is not a regular file.", EINVAL);
        co_return std::make_shared<StorageFile>(full, ReadItemStatus(full));
    }
    throw UnexpectedStorageException("No free name for '" + desiredName + "' in '" + Path() + "'.");
}

std::shared_ptr<StorageFileQueryResult> StorageFolder::CreateFileQueryWithOptions(const QueryOptions& options) {
    // shared_from_this gives a StorageItem pointer, hence the cast. The folder must already be
    // held by a shared_ptr; the query then shares its ownership.
    auto self = std::static_pointer_cast<StorageFolder>(shared_from_this());
    return std::make_shared<StorageFileQueryResult>(std::move(self), options);
}

Task<void> StorageFolder::DeleteAsync(StorageDeleteOption option) {
    auto self = shared_from_this();
    std::string path = Path();
    // A named awaiter: a temporary lambda inside co_await is destroyed twice by GCC 12.
    auto work = RunOnWorker([path, option] {
        if (option == StorageDeleteOption::Default) {
            Internal::MoveToTrash(path);
            return;
        }
        // remove_all reports no error for a path that does not exist, so this read makes a missing
        // folder throw. It does not follow a link, so a dangling one can still be deleted.
        ReadItemStatus(path, true);
        std::error_code ec;
        // Stops at an error without putting anything back, so a failed delete may leave part of
        // the tree.
        std::filesystem::remove_all(path, ec);
        if (ec) ThrowForErrno(ec.value(), "Cannot delete", path);
    });
    co_await work;
}

} // namespace Velmora::Platform::Storage
