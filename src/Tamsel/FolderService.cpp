/*
 * Lets the user pick a folder and asks the launcher to open folders, with or without a selected
 * file. The picker yields a path that is resolved to a folder object; the launch methods go the
 * other way and pass on just the paths. They dereference their pointers directly, so a null from a
 * cancelled pick must be handled before calling them.
 */
#include "Tamsel/FolderService.h"

#include "Platform/Launcher.h"
#include "Platform/Pickers.h"

#include <vector>

namespace Velmora::Tamsel {

using Platform::Task;

Task<FolderService::StorageFolderPtr> FolderService::GetSingleFolderAsync(std::string title) {
    Platform::FolderPickerOptions options;
    options.Title = std::move(title);
    options.SuggestedStartLocation = Platform::PickerLocation::DocumentsLibrary;
    options.FileTypeFilter.push_back("*");
    const auto picked = co_await Platform::Pickers::Current()->PickSingleFolderAsync(options);
    if (!picked) co_return nullptr;
    co_return co_await Platform::Storage::StorageFolder::GetFolderFromPathAsync(*picked);
}

Task<void> FolderService::LaunchFolderInExplorer(StorageFolderPtr folder) {
    co_await Platform::Launcher::LaunchFolderAsync(folder->Path());
}

Task<void> FolderService::LaunchFolderAndSelectFileAsync(StorageFolderPtr folder, StorageFilePtr fileToSelect) {
    std::vector<std::string> itemsToSelect;
    itemsToSelect.push_back(fileToSelect->Path());
    co_await Platform::Launcher::LaunchFolderAsync(folder->Path(), std::move(itemsToSelect));
}

} // namespace Velmora::Tamsel
