/*
 * Adds excluded folders singly or in a batch, lists them and removes one by its path.
 */
#pragma once
#include "DataModel/Model/ExcludeFolderModel.h"

#include <string>
#include <vector>

namespace Velmora::Interfaces {

// The folders that scans leave out.
class IExcludeFolderContextService {
public:
    virtual ~IExcludeFolderContextService() = default;
    // The model is a non-const reference, so an implementation can write to the caller's object,
    // its ID for example.
    virtual bool AddExcludedFolder(DataModel::Model::ExcludeFolderModel& model) = 0;
    virtual bool AddExcludedFolders(std::vector<DataModel::Model::ExcludeFolderModel>& models) = 0;
    virtual std::vector<DataModel::Model::ExcludeFolderModel> GetExcludedFolders() = 0;
    virtual bool RemoveExcludedFolder(const std::string& folderPath) = 0;
};

} // namespace Velmora::Interfaces
