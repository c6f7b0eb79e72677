#pragma once
#include "DataModel/Model/FileContentModel.h"
#include "Interfaces/StoredSetsQuery.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Velmora::Interfaces {

// The duplicate candidates of the current scan.
class IFileStorageContextService {
public:
    virtual ~IFileStorageContextService() = default;
    // Inserts every record in the given order, all or none; the records get their keys.
    virtual bool AddFiles(std::vector<DataModel::Model::FileContentModel>& fileContentModels) = 0;
    // Stores several batches, in order, each as AddFiles would; false when any was not stored.
    // The default makes one AddFiles call per batch; a store may write them all at once.
    virtual bool AddFileBatches(std::vector<std::vector<DataModel::Model::FileContentModel>>& batches) {
        bool ok = true;
        for (auto& batch : batches) ok = AddFiles(batch) && ok;
        return ok;
    }
    virtual std::vector<DataModel::Model::FileContentModel> GetFileContentModels() = 0;
    // The query's sets without every record held at once: first layout with the number of
    // records of each set in list order, then each record with its place among all the sets'
    // records in list order (0: the first set's first record), in stored order, not in list
    // order. A record removed meanwhile never comes. False, before anything is called, when
    // this store cannot form sets (the caller then groups GetFileContentModels itself).
    using StoredSetsLayout = std::function<void(std::vector<std::uint32_t> setSizes)>;
    using StoredSetRecord = std::function<void(DataModel::Model::FileContentModel&& record, std::size_t place)>;
    virtual bool ReadStoredSets(const StoredSetsQuery& query, const StoredSetsLayout& layout, const StoredSetRecord& each) {
        (void)query;
        (void)layout;
        (void)each;
        return false;
    }
    virtual void MigrateDB() = 0;
    virtual bool CleanFileContents() = 0;
    virtual bool RemoveFileContents(const std::string& filePath) = 0;
    // Deletes every record of each given path, all in one write; a path without a record is
    // no failure. The default removes one record per path, one call at a time.
    virtual bool RemoveFileContentsOfPaths(const std::vector<std::string>& filePaths) {
        bool ok = true;
        for (const auto& path : filePaths) ok = RemoveFileContents(path) && ok;
        return ok;
    }
    // How many writes of the store have failed in this process, so a scan can tell that its
    // records were not all stored; and why the last one failed, in words for the user.
    virtual std::uint64_t WriteFailureCount() const { return 0; }
    virtual std::string LastWriteFailureText() const { return {}; }
};

} // namespace Velmora::Interfaces
