/*
 * Wraps the local data folder in a new StorageFolder on each call, passing the same normalized
 * path to the status read and to the object.
 */
#include "Platform/Storage/ApplicationData.h"

#include "Platform/LocalFolder.h"
#include "Platform/Storage/StorageFolder.h"
#include "Platform/Storage/StorageInternal.h"

namespace Velmora::Platform::Storage {

std::shared_ptr<StorageFolder> ApplicationData::LocalFolder() {
    std::string path = Internal::NormalAbsolute(Platform::LocalFolder::Path());
    return std::make_shared<StorageFolder>(path, ReadItemStatus(path));
}

} // namespace Velmora::Platform::Storage
