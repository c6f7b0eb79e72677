/*
 * Takes the folders of a scan in batches, reads them back, and clears them all or removes by path.
 */
#pragma once
#include "DataModel/Model/FolderContentModel.h"

#include <string>
#include <vector>

namespace Velmora::Interfaces {

// The empty folders of the current empty-folder scan.
class IFolderStorageContextService {
public:
    virtual ~IFolderStorageContextService() = default;
    virtual bool AddFolders(std::vector<DataModel::Model::FolderContentModel>& folderContentModels) = 0;
    virtual std::vector<DataModel::Model::FolderContentModel> GetFolderContentModels() = 0;
    virtual bool CleanFolderContents() = 0;
    // The path is that of a folder record, despite the parameter's name.
    virtual bool RemoveFolderContents(const std::string& filePath) = 0;
};

} // namespace Velmora::Interfaces
