#pragma once
#include "Platform/Async/Task.h"
#include "Platform/DateTimeOffset.h"
#include "Platform/Storage/BasicProperties.h"
#include "Platform/Storage/FileAttributes.h"
#include "Platform/Storage/StorageOptions.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

namespace Velmora::Platform::Storage {

// What one status call tells about an item; kept by the item as it was when it was opened.
struct ItemStatus {
    std::uint64_t Size = 0;
    DateTimeOffset DateCreated;
    DateTimeOffset DateModified;
    FileAttributes Attributes = FileAttributes::Normal;
    // The number of hard links to the file; 0 when not known.
    std::uint32_t Links = 0;
    bool IsDirectory = false;
    // Which file this is (two paths may lead to one file through links or mounts) and when
    // its content or status last changed, in nanoseconds since 1970.
    std::uint64_t Device = 0;
    std::uint64_t Inode = 0;
    std::int64_t ModifiedNanoseconds = 0;
    std::int64_t ChangedNanoseconds = 0;
};

// A file or folder at a full path. Name, Path, DateCreated and Attributes are the values
// read when the object was made; they do not fail later.
class StorageItem : public std::enable_shared_from_this<StorageItem> {
public:
    virtual ~StorageItem() = default;
    StorageItem(const StorageItem&) = delete;
    StorageItem& operator=(const StorageItem&) = delete;

    // The last part of the path (the whole path for the root); made from the path on each
    // call, so a scan's hundreds of thousands of files do not hold their names twice.
    std::string Name() const;
    const std::string& Path() const { return path_; }
    // Birth time where the file system records it, else the status-change time; local offset.
    DateTimeOffset DateCreated() const { return status_.DateCreated; }
    FileAttributes Attributes() const { return status_.Attributes; }
    // The status read when the object was made.
    const ItemStatus& StatusWhenMade() const { return status_; }
    // The device and inode read when the object was made.
    std::pair<std::uint64_t, std::uint64_t> FileId() const { return {status_.Device, status_.Inode}; }
    virtual bool IsFolder() const = 0;

    // Reads size and modification time now.
    virtual Task<BasicProperties> GetBasicPropertiesAsync();
    virtual Task<void> DeleteAsync(StorageDeleteOption option = StorageDeleteOption::Default) = 0;

protected:
    StorageItem(std::string path, const ItemStatus& status);
    const ItemStatus& Status() const { return status_; }

private:
    std::string path_;
    ItemStatus status_;
};

// Reads the status of the item at path without following a final symbolic link when
// noFollow is set; throws the mapped StorageException when that fails.
ItemStatus ReadItemStatus(const std::string& path, bool noFollow = false);

// Now, on the clock file systems stamp changes with, which moves once a tick, so a change
// can carry a time a little before the moment it was made. Waits until that clock has caught
// up with the precise one (a tick or two at most): every change made before the call is
// stamped before the time returned, every later one at or after it.
DateTimeOffset StatusClockStep();

// Sets the modification time of the file at the path (following a last link); false when
// the file system or the file's owner refuses it.
bool SetModifiedTime(const std::string& path, DateTimeOffset time);

} // namespace Velmora::Platform::Storage
