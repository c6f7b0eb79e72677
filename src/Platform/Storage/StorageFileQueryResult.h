#pragma once
#include "Platform/Async/Task.h"
#include "Platform/Storage/QueryFilter.h"
#include "Platform/Storage/QueryOptions.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace Velmora::Platform::Storage {

class StorageFile;
class StorageFolder;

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
    // Lets go of the files kept from the walk of the tree (a large scan holds many) and hands
    // them to the caller, who may free them off the UI thread; a later count or fetch walks
    // the tree again.
    // Once the flag is set, a walk of the tree under way ends at its next folder and finds
    // no file (the count is 0); nothing read is kept.
    void SetStopFlag(std::shared_ptr<const std::atomic<bool>> stop) { stop_ = std::move(stop); }
    std::vector<std::shared_ptr<StorageFile>> ReleaseFiles() {
        auto files = files_ ? std::move(*files_) : std::vector<std::shared_ptr<StorageFile>>{};
        files_.reset();
        return files;
    }

private:
    Task<void> EnsureEnumerated();

    std::shared_ptr<StorageFolder> folder_;
    QueryOptions options_;
    QueryFilter filter_;
    std::optional<std::vector<std::shared_ptr<StorageFile>>> files_;
    std::shared_ptr<const std::atomic<bool>> stop_;
};

} // namespace Velmora::Platform::Storage
