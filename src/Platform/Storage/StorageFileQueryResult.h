#pragma once
#include "Platform/Async/Task.h"
#include "Platform/Storage/QueryFilter.h"
#include "Platform/Storage/QueryOptions.h"
#include "Platform/Storage/StorageInternal.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Velmora::Platform::Storage {

class StorageFile;
class StorageFolder;

// The files one walk of a tree found, held compactly (a scan keeps every file of its folders
// until it ends): per file its status and name, per folder its path. A file object is made
// only when asked for. Read-only once made, so any thread may read it.
class FoundFiles {
public:
    struct Entry {
        Internal::RawStatus Status;   // as the folder read gave it
        std::uint32_t NameOffset = 0; // of its name in its folder's names
        std::uint8_t NameLength = 0;  // a name has at most 255 bytes
    };
    // One folder's files, in walk order.
    struct Folder {
        std::string Path;
        std::vector<Entry> Entries;
        std::string Names;
        std::size_t First = 0; // the place of its first file among all
    };

    std::size_t Count() const { return count_; }
    std::string PathAt(std::size_t index) const;
    // Where the file at index lies: its folder's position among the folders and its name
    // (a view into the folder's names, not NUL-terminated), so it can be opened relative to
    // an open descriptor of its folder.
    struct Spot {
        std::size_t Folder = 0;
        std::string_view Name;
    };
    Spot SpotAt(std::size_t index) const;
    std::size_t FolderCount() const { return folders_.size(); }
    const std::string& FolderPath(std::size_t folder) const { return folders_[folder].Path; }
    // A new file object for the file at index.
    std::shared_ptr<StorageFile> FileAt(std::size_t index) const;
    // The status FileAt's object would hold, without making the object.
    ItemStatus StatusAt(std::size_t index) const;
    // Only the size of that status (its dates are not worked out).
    std::uint64_t SizeAt(std::size_t index) const { return Locate(index).second->Status.Size; }
    // Whether the file objects hold the sizes the folder read gave.
    bool Prefetched() const { return prefetched_; }

    // Building, in walk order, one folder at a time (a folder without files is left out).
    void AddFolder(Folder folder);
    void SetPrefetched(bool prefetched) { prefetched_ = prefetched; }

private:
    // The folder and the entry of the file at index.
    std::pair<const Folder*, const Entry*> Locate(std::size_t index) const;

    std::vector<Folder> folders_;
    std::size_t count_ = 0;
    bool prefetched_ = false;
};

// The files of one folder that match a query. The tree is walked once, on a worker, at
// the first count or fetch; later calls use that result. Order: in each folder its files
// by name, then its subfolders by name, depth first (byte order of the names). Symbolic
// links are not followed; folders that cannot be read are skipped with one Warning line.
class StorageFileQueryResult : public std::enable_shared_from_this<StorageFileQueryResult> {
public:
    StorageFileQueryResult(std::shared_ptr<StorageFolder> folder, QueryOptions options);

    std::shared_ptr<StorageFolder> Folder() const { return folder_; }
    const QueryOptions& Options() const { return options_; }

    Task<std::uint32_t> GetItemCountAsync();
    // At most maxNumberOfItems files from position startIndex (none past the end).
    Task<std::vector<std::shared_ptr<StorageFile>>> GetFilesAsync(std::uint32_t startIndex,
                                                                  std::uint32_t maxNumberOfItems);
    Task<std::vector<std::shared_ptr<StorageFile>>> GetFilesAsync();
    // The files found, without making a file object for each; none before the first count
    // or fetch.
    std::shared_ptr<const FoundFiles> Found() const { return files_; }
    // Once the flag is set, a walk of the tree under way ends at its next folder and finds
    // no file (the count is 0); nothing read is kept.
    void SetStopFlag(std::shared_ptr<const std::atomic<bool>> stop) { stop_ = std::move(stop); }
    // Told the number of matching files of each folder as the walk of the tree reads it, on
    // the threads that read it (a folder shown twice is told twice), so the count can be
    // shown moving while it runs.
    void SetCountWatcher(std::function<void(std::size_t)> counted) {
        counted_ = std::make_shared<const std::function<void(std::size_t)>>(std::move(counted));
    }
    // Lets go of the files kept from the walk of the tree (a large scan holds many) and hands
    // them to the caller, who may free them off the UI thread; a later count or fetch walks
    // the tree again.
    std::shared_ptr<const FoundFiles> ReleaseFiles() { return std::exchange(files_, nullptr); }

private:
    Task<void> EnsureEnumerated();

    std::shared_ptr<StorageFolder> folder_;
    QueryOptions options_;
    QueryFilter filter_;
    std::shared_ptr<const FoundFiles> files_;
    std::shared_ptr<const std::atomic<bool>> stop_;
    std::shared_ptr<const std::function<void(std::size_t)>> counted_;
};

} // namespace Velmora::Platform::Storage
