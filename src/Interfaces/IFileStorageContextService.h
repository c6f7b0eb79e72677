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
    virtual std::vector<DataModel::Model::FileContentModel> GetFileContentModels() = 0;
    // The records of the query's sets one by one, in list order, without all of them held at
    // once; startsSet is true at each set's first record. False, before any record, when
    // this store cannot form sets (the caller then groups GetFileContentModels itself).
    using StoredSetRecord = std::function<void(DataModel::Model::FileContentModel&& record, bool startsSet)>;
    virtual bool ReadStoredSets(const StoredSetsQuery& query, const StoredSetRecord& each) {
        (void)query;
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
