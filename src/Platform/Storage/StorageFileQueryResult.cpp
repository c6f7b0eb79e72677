#include "Platform/Storage/StorageFileQueryResult.h"

#include <QString>
#include "Platform/Async/Awaitables.h"
#include "Platform/Log.h"
#include "Platform/Storage/StorageErrors.h"
#include "Platform/Storage/StorageFile.h"
#include "Platform/Storage/StorageFolder.h"
#include "Platform/Storage/StorageInternal.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <limits>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_set>

#include <QString>

namespace Velmora::Platform::Storage {

namespace {

// Case-folded for comparing extensions; non-ASCII letters fold too (".ÄRC" matches ".ärc").
std::string Lower(std::string s) {
    bool ascii = true;
    for (auto& c : s) {
        if (static_cast<unsigned char>(c) >= 0x80) ascii = false;
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    if (ascii) return s;
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())).toCaseFolded().toStdString();
}

struct Enumerated {
    std::vector<std::shared_ptr<StorageFile>> files;
    std::vector<std::string> warnings;
};

// One folder's entries: matching regular files and real subfolders, each sorted by name.
// Returns the errno value when the folder cannot be read.
int ReadFolder(const std::string& dir, bool isRoot, std::set<std::pair<dev_t, ino_t>>& visited,
               std::vector<std::pair<std::string, ItemStatus>>& files, std::vector<std::string>& subfolders,
               bool& alreadyVisited, const std::function<bool(const std::string&)>& extensionMatches,
               std::vector<std::string>& warnings) {
    // The chosen folder itself may be a link the user picked; nothing below it is followed.
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | (isRoot ? 0 : O_NOFOLLOW));
    if (fd < 0) return errno;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        int err = errno;
        ::close(fd);
        return err;
    }
    // A bind mount can show a folder inside itself; each folder is walked once.
    if (!visited.insert({st.st_dev, st.st_ino}).second) {
        ::close(fd);
        alreadyVisited = true;
        return 0;
    }
    DIR* d = ::fdopendir(fd);
    if (!d) {
        int err = errno;
        ::close(fd);
        return err;
    }
    std::vector<std::pair<std::string, bool>> fileNames; // name, type unknown
    errno = 0;
    while (auto* entry = ::readdir(d)) {
        std::string name = entry->d_name;
        errno = 0;
        if (name == "." || name == "..") continue;
        if (entry->d_type == DT_DIR) {
            subfolders.push_back(std::move(name));
        } else if (entry->d_type == DT_REG || entry->d_type == DT_UNKNOWN) {
            fileNames.emplace_back(std::move(name), entry->d_type == DT_UNKNOWN);
        }
        // Links, devices, pipes and sockets are not query results.
    }
    int err = errno;
    if (err == 0) {
        std::vector<std::string> unknownDirs;
        for (auto& [name, unknownType] : fileNames) {
            ItemStatus status;
            bool isLink = false, isRegular = false;
            if (!extensionMatches(name)) {
                // Only an entry of unknown type might still be a folder.
                struct stat es {};
                if (unknownType && ::fstatat(::dirfd(d), name.c_str(), &es, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(es.st_mode)) {
                    unknownDirs.push_back(name);
                }
                continue;
            }
            int e = Internal::ReadItemStatusAt(::dirfd(d), name.c_str(), true, status, isLink, isRegular);
            if (e == ENOENT) continue;
            if (e != 0) {
                // Only this entry is left out; the rest of the folder is still read.
                warnings.push_back("Skipped an item whose properties cannot be read: " +
                                   Log::Escaped(Internal::Join(dir, name)) + " (" + std::strerror(e) + ")");
                continue;
            }
            if (status.IsDirectory) {
                unknownDirs.push_back(name);
            } else if (isRegular) {
                files.emplace_back(Internal::Join(dir, name), status);
            }
        }
        subfolders.insert(subfolders.end(), unknownDirs.begin(), unknownDirs.end());
    }
    ::closedir(d);
    if (err != 0) {
        files.clear();
        subfolders.clear();
        return err;
    }
    std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::sort(subfolders.begin(), subfolders.end());
    return 0;
}

Enumerated Enumerate(const std::string& root, const QueryOptions& options, const QueryFilter& filter) {
    std::unordered_set<std::string> extensions;
    bool anyExtension = options.FileTypeFilter().empty();
    for (const auto& e : options.FileTypeFilter()) {
        if (e == "*") anyExtension = true;
        extensions.insert(Lower(e));
    }
    std::function<bool(const std::string&)> extensionMatches = [&](const std::string& name) {
        if (anyExtension) return true;
        auto dot = name.rfind('.');
        return dot != std::string::npos && extensions.count(Lower(name.substr(dot))) > 0;
    };
    bool prefetched = options.PropertyPrefetch() == PropertyPrefetchOptions::BasicProperties;
    bool deep = options.FolderDepth() == FolderDepth::Deep;

    Enumerated result;
    std::set<std::pair<dev_t, ino_t>> visited;
    std::vector<std::string> pending{root};
    bool isRoot = true;
    while (!pending.empty()) {
        std::string dir = std::move(pending.back());
        pending.pop_back();
        std::vector<std::pair<std::string, ItemStatus>> files;
        std::vector<std::string> subfolders;
        bool alreadyVisited = false;
        int err = ReadFolder(dir, isRoot, visited, files, subfolders, alreadyVisited, extensionMatches, result.warnings);
        if (err != 0) {
            if (isRoot) ThrowForErrno(err, "Cannot query the folder", dir);
            result.warnings.push_back("Skipped a folder that cannot be read: " + Log::Escaped(dir) + " (" + std::strerror(err) + ")");
            continue;
        }
        isRoot = false;
        if (alreadyVisited) continue;
        for (auto& [path, status] : files) {
            auto slash = path.rfind('/');
            QueryFilter::Item item{path.substr(slash + 1), slash == 0 ? "/" : path.substr(0, slash), status.Size};
            if (filter.Matches(item)) result.files.push_back(std::make_shared<StorageFile>(path, status, prefetched));
        }
        if (!deep) break;
        for (auto it = subfolders.rbegin(); it != subfolders.rend(); ++it) pending.push_back(Internal::Join(dir, *it));
    }
    return result;
}

} // namespace

StorageFileQueryResult::StorageFileQueryResult(std::shared_ptr<StorageFolder> folder, QueryOptions options)
    : folder_(std::move(folder)), options_(std::move(options)), filter_(QueryFilter::Parse(options_.ApplicationSearchFilter())) {
    if (!folder_) throw std::invalid_argument("A query needs a folder.");
}

Task<void> StorageFileQueryResult::EnsureEnumerated() {
    if (files_) co_return;
    auto self = shared_from_this();
    std::string root = folder_->Path();
    QueryOptions options = options_;
    QueryFilter filter = filter_;
    // A named awaiter: a temporary lambda inside co_await is destroyed twice by GCC 12.
    auto work = RunOnWorker([root, options, filter] { return Enumerate(root, options, filter); });
    auto result = co_await work;
    for (const auto& warning : result.warnings) Log::Warning(warning);
    files_ = std::move(result.files);
}

Task<std::uint32_t> StorageFileQueryResult::GetItemCountAsync() {
    co_await EnsureEnumerated();
    auto count = files_->size();
    co_return static_cast<std::uint32_t>(std::min<std::size_t>(count, std::numeric_limits<std::uint32_t>::max()));
}

Task<std::vector<std::shared_ptr<StorageFile>>> StorageFileQueryResult::GetFilesAsync(std::uint32_t startIndex,
                                                                                       std::uint32_t maxNumberOfItems) {
    co_await EnsureEnumerated();
    std::vector<std::shared_ptr<StorageFile>> page;
    std::size_t start = startIndex;
    if (start >= files_->size()) co_return page;
    std::size_t end = std::min(files_->size(), start + static_cast<std::size_t>(maxNumberOfItems));
    page.assign(files_->begin() + static_cast<std::ptrdiff_t>(start), files_->begin() + static_cast<std::ptrdiff_t>(end));
    co_return page;
}

Task<std::vector<std::shared_ptr<StorageFile>>> StorageFileQueryResult::GetFilesAsync() {
    co_await EnsureEnumerated();
    co_return *files_;
}

} // namespace Velmora::Platform::Storage
