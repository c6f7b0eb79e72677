#pragma once
#include "Platform/Storage/RandomAccessStream.h"
#include "Platform/Storage/StorageItem.h"

#include <memory>
#include <optional>
#include <string>

namespace Velmora::Platform::Storage {

class StorageFolder;

// A file at a full path. Made by GetFileFromPathAsync, a folder's GetFileAsync, a query or
// a copy. The methods are virtual so tests can stand in a failing medium.
class StorageFile : public StorageItem {
public:
    // Prefer GetFileFromPathAsync; this keeps the given status. When sizeIsPrefetched is
    // set, GetBasicPropertiesAsync answers from the status instead of reading it again.
    StorageFile(std::string path, const ItemStatus& status, bool sizeIsPrefetched = false);

    // The file at an absolute path; NotFoundException when it is absent or a folder.
    static Task<std::shared_ptr<StorageFile>> GetFileFromPathAsync(const std::string& path);

    bool IsFolder() const override { return false; }
    // The extension with its dot (".jpg"), empty when the name has none.
    std::string FileType() const;

    Task<BasicProperties> GetBasicPropertiesAsync() override;
    // GetBasicPropertiesAsync answers from the status the file was made with.
    bool SizeIsPrefetched() const { return sizeIsPrefetched_; }
    virtual Task<std::shared_ptr<RandomAccessStream>> OpenAsync(FileAccessMode mode);
    Task<std::shared_ptr<RandomAccessStream>> OpenReadAsync() { return OpenAsync(FileAccessMode::Read); }

    // Copies the file into folder under desiredNewName (a plain name). GenerateUniqueName
    // keeps an existing file and names the copy "name (2).ext", "name (3).ext", …;
    // ReplaceExisting swaps the finished copy in, so a failed copy leaves the old file intact.
    virtual Task<std::shared_ptr<StorageFile>> CopyAsync(std::shared_ptr<StorageFolder> folder,
                                                         std::string desiredNewName,
                                                         NameCollisionOption option);
    Task<std::shared_ptr<StorageFile>> CopyAsync(std::shared_ptr<StorageFolder> folder) {
        return CopyAsync(std::move(folder), Name(), NameCollisionOption::FailIfExists);
    }

    // Default moves the file to the freedesktop.org Trash; PermanentDelete unlinks it.
    Task<void> DeleteAsync(StorageDeleteOption option = StorageDeleteOption::Default) override;

private:
    bool sizeIsPrefetched_;
};

} // namespace Velmora::Platform::Storage
