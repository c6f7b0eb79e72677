#include "Platform/Storage/StorageFileQueryResult.h"

#include <QString>
#include "Platform/Async/Awaitables.h"
#include "Platform/Async/WorkerPool.h"
#include "Platform/Log.h"
#include "Platform/Storage/StorageErrors.h"
#include "Platform/Storage/StorageFile.h"
#include "Platform/Storage/StorageFolder.h"
#include "Platform/Storage/StorageInternal.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <condition_variable>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <limits>
#include <mutex>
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
    std::shared_ptr<FoundFiles> files;
    std::vector<std::string> warnings;
    bool stopped = false; // the walk was stopped: files holds only part of the tree
};

// An open folder whose subfolders are opened relative to it (no path walk per folder); it
// is closed when the last of them has been opened.
struct OpenFolder {
    DIR* dir = nullptr;
    ~OpenFolder() {
        if (dir) ::closedir(dir);
    }
    int Fd() const { return ::dirfd(dir); }
};

// One folder of the tree and what reading it found. The tree is read by several threads at
// once and put in walk order afterwards.
struct FolderNode {
    std::string path;
    std::string name;   // within the parent folder
    FolderNode* parent = nullptr;
    std::shared_ptr<OpenFolder> parentFolder;
    std::pair<dev_t, ino_t> id{};
    int err = 0;
    bool loop = false; // the folder is one of its own ancestors (a bind mount)
    // Its matching files by name (the path is left empty: it is the node's own).
    FoundFiles::Folder found;
    std::vector<std::unique_ptr<FolderNode>> children;
    std::vector<std::string> warnings;
};

struct WalkContext {
    const QueryFilter& filter;
    const std::function<bool(const std::string&)>& extensionMatches;
    bool prefetched;
    bool deep;
    const std::atomic<bool>* stop; // none: the walk cannot be stopped
    const std::function<void(std::size_t)>* counted; // none: nobody watches the count
    bool Stopped() const { return stop && stop->load(std::memory_order_relaxed); }
};

// Folders kept open for their subfolders at most; beyond it a subfolder is opened by its path.
constexpr int MaxOpenFolders = 256;

// Reads one folder: its matching regular files (sorted by name) and its real subfolders
// (sorted by name, as children to read next).
void ReadFolder(FolderNode& node, bool isRoot, const WalkContext& context, std::atomic<int>& openFolders) {
    // The chosen folder itself may be a link the user picked; nothing below it is followed.
    const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (isRoot ? 0 : O_NOFOLLOW);
    int fd = node.parentFolder ? ::openat(node.parentFolder->Fd(), node.name.c_str(), flags) : -1;
    if (!node.parentFolder || (fd < 0 && (errno == EMFILE || errno == ENFILE))) fd = ::open(node.path.c_str(), flags);
    node.parentFolder.reset();
    if (fd < 0) {
        node.err = errno;
        return;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        node.err = errno;
        ::close(fd);
        return;
    }
    node.id = {st.st_dev, st.st_ino};
    for (auto* up = node.parent; up; up = up->parent)
        if (up->id == node.id) {
            node.loop = true;
            ::close(fd);
            return;
        }
    auto folder = std::make_shared<OpenFolder>();
    folder->dir = ::fdopendir(fd);
    if (!folder->dir) {
        node.err = errno;
        ::close(fd);
        return;
    }
    std::vector<std::pair<std::string, bool>> fileNames; // name, type unknown
    std::vector<std::string> subfolders;
    errno = 0;
    while (auto* entry = ::readdir(folder->dir)) {
        if (context.Stopped()) return;
        const char* name = entry->d_name;
        errno = 0;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
        if (entry->d_type == DT_DIR) {
            subfolders.emplace_back(name);
        } else if (entry->d_type == DT_REG || entry->d_type == DT_UNKNOWN) {
            fileNames.emplace_back(name, entry->d_type == DT_UNKNOWN);
        }
        // Links, devices, pipes and sockets are not query results.
    }
    if (int err = errno) {
        node.err = err;
        return;
    }
    std::vector<std::pair<std::string, Internal::RawStatus>> files;
    for (auto& [name, unknownType] : fileNames) {
        // Once stopped the walk keeps nothing, so the rest of a large folder is not read.
        if (context.Stopped()) return;
        if (!context.extensionMatches(name)) {
            // Only an entry of unknown type might still be a folder.
            struct stat es {};
            if (unknownType && ::fstatat(folder->Fd(), name.c_str(), &es, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(es.st_mode))
                subfolders.push_back(name);
            continue;
        }
        Internal::RawStatus status;
        int e = Internal::ReadRawStatusAt(folder->Fd(), name.c_str(), true, status);
        if (e == ENOENT) continue;
        if (e != 0) {
            // Only this entry is left out; the rest of the folder is still read.
            node.warnings.push_back("Skipped an item whose properties cannot be read: " +
                                    Log::Escaped(Internal::Join(node.path, name)) + " (" + std::strerror(e) + ")");
            continue;
        }
        if (status.IsDirectory)
            subfolders.push_back(name);
        else if (status.IsRegular && name.size() <= 255)
            files.emplace_back(std::move(name), status);
    }
    std::sort(files.begin(), files.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    const std::string parentText = node.path == "/" ? "/" : node.path;
    // Held for the whole scan: room for exactly the files the filter keeps.
    std::vector<bool> kept(files.size());
    std::size_t keptCount = 0;
    for (std::size_t i = 0; i < files.size(); ++i) {
        QueryFilter::Item item{files[i].first, parentText, files[i].second.Size};
        if (context.filter.Matches(item)) {
            kept[i] = true;
            ++keptCount;
        }
    }
    node.found.Entries.reserve(keptCount);
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (!kept[i]) continue;
        const auto& [name, status] = files[i];
        FoundFiles::Entry entry;
        entry.Status = status;
        entry.NameOffset = static_cast<std::uint32_t>(node.found.Names.size());
        entry.NameLength = static_cast<std::uint8_t>(name.size());
        node.found.Names += name;
        node.found.Entries.push_back(entry);
    }
    node.found.Names.shrink_to_fit();
    if (context.counted) (*context.counted)(keptCount);
    if (!context.deep) return;
    std::sort(subfolders.begin(), subfolders.end());
    // Kept open for the subfolders while few folders are; each child lets go of it once open.
    const bool keep = !subfolders.empty() && openFolders.fetch_add(1) < MaxOpenFolders;
    std::shared_ptr<OpenFolder> shared;
    if (keep) {
        shared = std::shared_ptr<OpenFolder>(new OpenFolder{std::exchange(folder->dir, nullptr)}, [&openFolders](OpenFolder* f) {
            delete f;
            openFolders.fetch_sub(1);
        });
    } else if (!subfolders.empty()) {
        openFolders.fetch_sub(1);
    }
    for (auto& name : subfolders) {
        auto child = std::make_unique<FolderNode>();
        child->path = Internal::Join(node.path, name);
        child->name = std::move(name);
        child->parent = &node;
        child->parentFolder = shared;
        node.children.push_back(std::move(child));
    }
}

// Reads the tree under root on this thread and up to a few helpers of the worker pool, which
// take folders off a shared stack as they find them.
std::unique_ptr<FolderNode> ReadTree(const std::string& root, const WalkContext& context) {
    struct Shared {
        std::mutex mutex;
        std::condition_variable changed;
        std::vector<FolderNode*> stack;
        std::size_t outstanding = 0; // folders queued or being read
        std::atomic<int> openFolders{0};
    };
    auto shared = std::make_shared<Shared>();
    auto top = std::make_unique<FolderNode>();
    top->path = root;
    ReadFolder(*top, true, context, shared->openFolders);
    if (top->err != 0 || top->children.empty()) return top;

    auto work = [shared, &context] {
        std::unique_lock lock(shared->mutex);
        for (;;) {
            shared->changed.wait(lock, [&] { return !shared->stack.empty() || shared->outstanding == 0; });
            if (shared->stack.empty()) return;
            FolderNode* node = shared->stack.back();
            shared->stack.pop_back();
            lock.unlock();
            // Once stopped, the folders left are taken off the stack unread.
            if (!context.Stopped()) ReadFolder(*node, false, context, shared->openFolders);
            lock.lock();
            // Pushed last first, so a thread goes on with the first subfolder (walk order).
            for (auto it = node->children.rbegin(); it != node->children.rend(); ++it) shared->stack.push_back(it->get());
            shared->outstanding += node->children.size();
            if (--shared->outstanding == 0 || node->children.size() > 1) shared->changed.notify_all();
        }
    };
    {
        std::lock_guard lock(shared->mutex);
        for (auto it = top->children.rbegin(); it != top->children.rend(); ++it) shared->stack.push_back(it->get());
        shared->outstanding = top->children.size();
    }
    // A helper that starts after the tree is read finds nothing to do and ends; the context
    // it refers to outlives every folder it could read, as this thread waits for those.
    const unsigned helpers = std::min(15u, WorkerPool::ThreadCount() > 1 ? WorkerPool::ThreadCount() - 1 : 0u);
    for (unsigned i = 0; i < helpers; ++i) WorkerPool::Submit(work);
    work();
    return top;
}

Enumerated Enumerate(const std::string& root, const QueryOptions& options, const QueryFilter& filter,
                     const std::atomic<bool>* stop, const std::function<void(std::size_t)>* counted) {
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
    WalkContext context{filter, extensionMatches, options.PropertyPrefetch() == PropertyPrefetchOptions::BasicProperties,
                        options.FolderDepth() == FolderDepth::Deep, stop, counted};
    auto top = ReadTree(root, context);
    if (top->err != 0) ThrowForErrno(top->err, "Cannot query the folder", root);
    Enumerated result;
    if (context.Stopped()) {
        result.stopped = true;
        return result;
    }

    // Walk order: in each folder its files, then its subfolders depth first; a folder shown
    // twice (a bind mount) is walked once, where the walk meets it first.
    std::set<std::pair<dev_t, ino_t>> visited;
    auto found = std::make_shared<FoundFiles>();
    found->SetPrefetched(context.prefetched);
    std::vector<FolderNode*> pending{top.get()};
    while (!pending.empty()) {
        FolderNode* node = pending.back();
        pending.pop_back();
        if (node->err != 0) {
            result.warnings.push_back("Skipped a folder that cannot be read: " + Log::Escaped(node->path) + " (" +
                                      std::strerror(node->err) + ")");
            continue;
        }
        if (node->loop || !visited.insert(node->id).second) continue;
        for (auto& w : node->warnings) result.warnings.push_back(std::move(w));
        if (!node->found.Entries.empty()) {
            node->found.Path = node->path;
            found->AddFolder(std::move(node->found));
        }
        for (auto it = node->children.rbegin(); it != node->children.rend(); ++it) pending.push_back(it->get());
    }
    result.files = std::move(found);
    return result;
}

} // namespace

void FoundFiles::AddFolder(Folder folder) {
    if (folder.Entries.empty()) return;
    folder.First = count_;
    count_ += folder.Entries.size();
    folders_.push_back(std::move(folder));
}

// Every file a scan finds is held as one entry: keep it small.
static_assert(sizeof(FoundFiles::Entry) <= 72);

std::pair<const FoundFiles::Folder*, const FoundFiles::Entry*> FoundFiles::Locate(std::size_t index) const {
    auto after = std::upper_bound(folders_.begin(), folders_.end(), index,
                                  [](std::size_t i, const Folder& f) { return i < f.First; });
    const Folder& folder = *std::prev(after);
    return {&folder, &folder.Entries[index - folder.First]};
}

std::string FoundFiles::PathAt(std::size_t index) const {
    auto [folder, e] = Locate(index);
    return Internal::Join(folder->Path, folder->Names.substr(e->NameOffset, e->NameLength));
}

FoundFiles::Spot FoundFiles::SpotAt(std::size_t index) const {
    auto [folder, e] = Locate(index);
    return {static_cast<std::size_t>(folder - folders_.data()), std::string_view(folder->Names).substr(e->NameOffset, e->NameLength)};
}

std::shared_ptr<StorageFile> FoundFiles::FileAt(std::size_t index) const {
    return std::make_shared<StorageFile>(PathAt(index), StatusAt(index), prefetched_);
}

ItemStatus FoundFiles::StatusAt(std::size_t index) const {
    auto raw = Locate(index).second->Status;
    raw.IsRegular = true;
    return Internal::ToItemStatus(raw);
}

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
    auto stop = stop_;
    auto counted = counted_;
    auto work = RunOnWorker([root, options, filter, stop, counted] {
        return Enumerate(root, options, filter, stop.get(), counted.get());
    });
    auto result = co_await work;
    // A stopped walk counts no file; the query reads the tree afresh when asked again.
    if (result.stopped) {
        files_.reset();
        co_return;
    }
    for (const auto& warning : result.warnings) Log::Warning(warning);
    files_ = std::move(result.files);
}

Task<std::uint32_t> StorageFileQueryResult::GetItemCountAsync() {
    co_await EnsureEnumerated();
    if (!files_) co_return 0;
    auto count = files_->Count();
    co_return static_cast<std::uint32_t>(std::min<std::size_t>(count, std::numeric_limits<std::uint32_t>::max()));
}

Task<std::vector<std::shared_ptr<StorageFile>>> StorageFileQueryResult::GetFilesAsync(std::uint32_t startIndex,
                                                                                       std::uint32_t maxNumberOfItems) {
    co_await EnsureEnumerated();
    std::vector<std::shared_ptr<StorageFile>> page;
    std::size_t start = startIndex;
    if (!files_ || start >= files_->Count()) co_return page;
    std::size_t end = std::min(files_->Count(), start + static_cast<std::size_t>(maxNumberOfItems));
    page.reserve(end - start);
    for (std::size_t i = start; i < end; ++i) page.push_back(files_->FileAt(i));
    co_return page;
}

Task<std::vector<std::shared_ptr<StorageFile>>> StorageFileQueryResult::GetFilesAsync() {
    co_await EnsureEnumerated();
    std::vector<std::shared_ptr<StorageFile>> all;
    if (!files_) co_return all;
    all.reserve(files_->Count());
    for (std::size_t i = 0; i < files_->Count(); ++i) all.push_back(files_->FileAt(i));
    co_return all;
}

} // namespace Velmora::Platform::Storage
