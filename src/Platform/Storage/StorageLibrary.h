#pragma once
#include "Platform/Async/Task.h"
#include "Platform/Storage/StorageOptions.h"

#include <memory>

namespace Velmora::Platform::Storage {

class StorageFolder;

// A user library: the XDG user directory of pictures, music or videos.
class StorageLibrary {
public:
    // The folder is created when the user directory does not exist yet.
    static Task<std::shared_ptr<StorageLibrary>> GetLibraryAsync(KnownLibraryId id);
    explicit StorageLibrary(std::shared_ptr<StorageFolder> saveFolder) : saveFolder_(std::move(saveFolder)) {}
    std::shared_ptr<StorageFolder> SaveFolder() const { return saveFolder_; }

private:
    std::shared_ptr<StorageFolder> saveFolder_;
};

} // namespace Velmora::Platform::Storage
