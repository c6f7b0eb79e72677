#include "Tamsel/FolderService.h"

#include "Platform/Launcher.h"
#include "Platform/Pickers.h"

#include <vector>

namespace Velmora::Tamsel {

using Platform::Task;

Task<std::optional<std::string>> FolderService::GetSingleFolderAsync() {
    Platform::FolderPickerOptions options;
    options.SuggestedStartLocation = Platform::PickerLocation::DocumentsLibrary;
    options.FileTypeFilter.push_back("*");
    co_return co_await Platform::Pickers::Current().PickSingleFolderAsync(options);
}

Task<void> FolderService::LaunchFolderInExplorer(std::string folder) {
    co_await Platform::Launcher::LaunchFolderAsync(std::move(folder));
}

Task<void> FolderService::LaunchFolderAndSelectFileAsync(std::string folder, std::string fileToSelect) {
    std::vector<std::string> itemsToSelect;
    itemsToSelect.push_back(std::move(fileToSelect));
    co_await Platform::Launcher::LaunchFolderAsync(std::move(folder), std::move(itemsToSelect));
}

} // namespace Velmora::Tamsel
