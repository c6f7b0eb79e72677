#pragma once
#include "Platform/Async/Task.h"

#include "Platform/Storage/StorageFile.h"
#include "Platform/Storage/StorageFolder.h"

#include <memory>
#include <string>

namespace Velmora::Tamsel {

// The folder picker and opening folders in the file manager.
class FolderService {
public:
    using StorageFolderPtr = std::shared_ptr<Platform::Storage::StorageFolder>;
    using StorageFilePtr = std::shared_ptr<Platform::Storage::StorageFile>;
    // The picked folder, or null when the user cancels. title: the dialog's title (a general
    // one when empty).
    static Platform::Task<StorageFolderPtr> GetSingleFolderAsync(std::string title = {});
    static Platform::Task<void> LaunchFolderInExplorer(StorageFolderPtr folder);
    // Opens the folder with the file selected.
    static Platform::Task<void> LaunchFolderAndSelectFileAsync(StorageFolderPtr folder, StorageFilePtr fileToSelect);
};

} // namespace Velmora::Tamsel
