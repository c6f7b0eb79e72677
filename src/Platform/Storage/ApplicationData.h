#pragma once
#include <memory>

namespace Velmora::Platform::Storage {

class StorageFolder;

// The application's own storage.
class ApplicationData {
public:
    // The local data folder (Platform::LocalFolder), created on first use.
    static std::shared_ptr<StorageFolder> LocalFolder();
};

} // namespace Velmora::Platform::Storage
