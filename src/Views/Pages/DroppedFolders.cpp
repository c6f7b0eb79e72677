/*
 * Turns the items of a drop into open folders in two steps: DroppedPaths picks out local paths at
 * once, and OpenDroppedFolders later opens them one by one. The scan pages call them in that
 * order.
 */
#include "Views/Pages/DroppedFolders.h"

#include "Platform/Storage/StorageErrors.h"
#include "Platform/Storage/StorageFolder.h"
#include "Views/Controls/FolderDrop.h"

#include <QUrl>

namespace Velmora::Views {

using Platform::Storage::StorageFolder;

std::vector<std::string> DroppedPaths(const QVariantList& items) {
    std::vector<std::string> paths;
    for (const auto& item : items) {
        // A QUrl is judged here alone: one that is not a local file is dropped and does not fall
        // through to the text test.
        if (item.metaType() == QMetaType::fromType<QUrl>()) {
            const auto url = item.toUrl();
            if (url.isLocalFile()) paths.push_back(url.toLocalFile().toStdString());
        } else if (const auto text = item.toString(); !text.isEmpty() && !text.contains(QStringLiteral("://"))) {
            paths.push_back(text.toStdString());
        }
    }
    return paths;
}

// Takes the paths by value because the coroutine suspends and needs its own copy to sort and walk.
Platform::Task<std::vector<std::shared_ptr<StorageFolder>>> OpenDroppedFolders(std::vector<std::string> paths) {
    FolderDrop::InNameOrder(paths);
    std::vector<std::shared_ptr<StorageFolder>> folders;
    for (const auto& path : paths) {
        std::shared_ptr<StorageFolder> folder;
        try {
            folder = co_await StorageFolder::GetFolderFromPathAsync(path);
        } catch (const Platform::Storage::NotFoundException&) {
            // A file, or an item removed since the drag began: not a folder to add.
        }
        // Still null after a NotFoundException, so that path is skipped; any other exception ends
        // the whole call without a result.
        if (folder) folders.push_back(std::move(folder));
    }
    co_return folders;
}

} // namespace Velmora::Views
