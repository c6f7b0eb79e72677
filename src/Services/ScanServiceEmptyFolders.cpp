#include "Services/ScanService.h"

#include "Platform/DateTimeText.h"
#include "Platform/Storage/FutureAccessList.h"
#include "Platform/Storage/StorageFolder.h"

#include <stdexcept>

namespace Velmora::Services {

Platform::Task<void> ScanService::GetAllFoldersDeep(std::vector<std::shared_ptr<Platform::Storage::StorageFolder>> Folders) {
    if (!_folderStorageContextService) throw std::logic_error("InitializeForEmptyFolderScan must come first.");
    for (auto& folder : Folders) {
        FolderContentModelsHashSet = {};
        auto token = Platform::Storage::FutureAccessList::Add(folder);
        co_await GetSubFoldersRecursive(folder, token);
        _folderStorageContextService->AddFolders(FolderContentModelsHashSet.Items());
    }
}

Platform::Task<void> ScanService::GetSubFoldersRecursive(QueryFolder folder, std::string accessToken) {
    auto subfolders = co_await folder->GetFoldersAsync();
    for (auto& subfolder : subfolders) {
        auto items = co_await subfolder->GetItemsAsync();
        if (items.empty()) {
            DataModel::Model::FolderContentModel m;
            m.AccessKey = accessToken;
            m.Name = subfolder->Name();
            m.Path = subfolder->Path();
            m.CreatedDate = Platform::DateTimeText::ToDisplayText(subfolder->DateCreated());
            m.FileCount = 0;
            FolderContentModelsHashSet.Add(std::move(m));
        }
        co_await GetSubFoldersRecursive(subfolder, accessToken);
    }
}

} // namespace Velmora::Services
