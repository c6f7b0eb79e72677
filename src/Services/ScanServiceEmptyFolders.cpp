#include "Services/ScanService.h"

#include "Platform/DateTimeText.h"
#include "Platform/Log.h"
#include "Platform/Storage/FutureAccessList.h"
#include "Platform/Storage/StorageErrors.h"
#include "Platform/Storage/StorageFolder.h"

#include <set>
#include <stdexcept>

namespace Velmora::Services {

Platform::Task<void> ScanService::GetAllFoldersDeep(std::vector<std::shared_ptr<Platform::Storage::StorageFolder>> Folders) {
    if (!_folderStorageContextService) throw std::logic_error("InitializeForEmptyFolderScan must come first.");
    // A folder reached under two chosen folders (one inside the other, or through a link)
    // is recorded once, under the chosen folder that reached it first.
    std::set<std::pair<std::uint64_t, std::uint64_t>> recorded;
    for (auto& folder : Folders) {
        FolderContentModelsHashSet = {};
        auto token = Platform::Storage::FutureAccessList::Add(folder);
        auto subfolders = co_await folder->GetFoldersAsync();
        co_await GetSubFoldersRecursive(std::move(subfolders), token, recorded);
        _folderStorageContextService->AddFolders(FolderContentModelsHashSet.Items());
    }
}

Platform::Task<void> ScanService::GetSubFoldersRecursive(std::vector<QueryFolder> subfolders, std::string accessToken,
                                                         std::set<std::pair<std::uint64_t, std::uint64_t>>& recorded) {
    for (auto& subfolder : subfolders) {
        std::vector<std::shared_ptr<Platform::Storage::StorageItem>> items;
        try {
            items = co_await subfolder->GetItemsAsync();
        } catch (const Platform::Storage::StorageException& e) {
            // An unreadable folder is neither empty nor walked; the rest of the tree still is.
            Platform::Log::Warning("Skipped a folder that cannot be read: " + Platform::Log::Escaped(subfolder->Path()) + " (" + e.what() + ")");
            continue;
        }
        if (items.empty()) {
            if (recorded.insert(subfolder->FileId()).second) {
                DataModel::Model::FolderContentModel m;
                m.AccessKey = accessToken;
                m.Name = subfolder->Name();
                m.Path = subfolder->Path();
                m.CreatedDate = Platform::DateTimeText::ToDisplayText(subfolder->DateCreated());
                m.FileCount = 0;
                FolderContentModelsHashSet.Add(std::move(m));
            }
            continue;
        }
        // The listing already holds the subfolders, in name order; symbolic links are never
        // folders here, so the walk cannot loop.
        std::vector<QueryFolder> children;
        for (auto& item : items)
            if (auto child = std::dynamic_pointer_cast<Platform::Storage::StorageFolder>(item)) children.push_back(std::move(child));
        co_await GetSubFoldersRecursive(std::move(children), accessToken, recorded);
    }
}

} // namespace Velmora::Services
