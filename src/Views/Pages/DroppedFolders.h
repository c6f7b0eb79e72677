#pragma once
#include "Platform/Async/Task.h"

#include <QVariantList>

#include <memory>
#include <string>
#include <vector>

namespace Velmora::Platform::Storage {
class StorageFolder;
}

namespace Velmora::Views {

// The local paths of what a drop onto a page's folder area hands over: file:// addresses or
// plain paths. Other addresses are not storage items and are left out.
std::vector<std::string> DroppedPaths(const QVariantList& items);

// The dropped items that are folders, in FolderDrop::InNameOrder; files (and items gone
// since the drag began) are ignored.
Platform::Task<std::vector<std::shared_ptr<Platform::Storage::StorageFolder>>> OpenDroppedFolders(std::vector<std::string> paths);

} // namespace Velmora::Views
