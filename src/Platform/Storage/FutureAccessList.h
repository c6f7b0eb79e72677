#pragma once
#include "Platform/Async/Task.h"

#include <cstddef>
#include <memory>
#include <string>

namespace Velmora::Platform::Storage {

class StorageFolder;

// Folders the program may reopen later by token. Kept in "FutureAccessList.json" in the
// local folder, so tokens survive a restart until Clear, and in memory from the first look-up
// until the list changes (Add, Clear) or Invalidate.
class FutureAccessList {
public:
    // A new token (GUID text) for the folder, also when it is listed already.
    static std::string Add(const std::shared_ptr<StorageFolder>& folder);
    // The folder of a token; NotFoundException when the token is unknown or the folder is gone.
    static Task<std::shared_ptr<StorageFolder>> GetFolderAsync(const std::string& token);
    static bool ContainsItem(const std::string& token);
    static std::size_t Count();
    // Drops every entry.
    static void Clear();
    // Forgets the entries held in memory, for a list file that changed on disk.
    static void Invalidate();
};

// The platform's entry point to the list.
class StorageApplicationPermissions {
public:
    using FutureAccessList = Storage::FutureAccessList;
};

} // namespace Velmora::Platform::Storage
