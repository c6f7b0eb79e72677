#pragma once
#include "Interfaces/ICustomExtensionContextService.h"
#include "Interfaces/IExcludeFolderContextService.h"
#include "Interfaces/IFileStorageContextService.h"
#include "Interfaces/IFolderStorageContextService.h"
#include "Interfaces/IJQSettingsContextService.h"

#include <cstdint>
#include <optional>
#include <string>

namespace Velmora::Services {

// The application's only way into its database. Holds no state: every operation makes its
// own StorageContext, does one thing and saves. Writes return false and log the failure's
// message as one error line; reads let failures go to the caller.
class DBContextService : public Interfaces::IFileStorageContextService,
                         public Interfaces::IFolderStorageContextService,
                         public Interfaces::IExcludeFolderContextService,
                         public Interfaces::ICustomExtensionContextService,
                         public Interfaces::IJQSettingsContextService {
public:
    DBContextService() = default;

    // Duplicate candidates.
    bool AddFiles(std::vector<DataModel::Model::FileContentModel>& fileContentModels) override;
    // All batches in one transaction: all of them are stored or none.
    bool AddFileBatches(std::vector<std::vector<DataModel::Model::FileContentModel>>& batches) override;
    std::vector<DataModel::Model::FileContentModel> GetFileContentModels() override;
    // Forms the sets in SQL; the store's temporary files, not memory, hold its sorts.
    bool ReadStoredSets(const Interfaces::StoredSetsQuery& query, const StoredSetsLayout& layout,
                        const StoredSetRecord& each) override;
    // A test seam: from how many stored records on the sets are read on several threads;
    // 0 for the usual number.
    static void SetParallelReadFrom(std::size_t records);
    // Brings the database to the current schema; a failure is logged, never thrown.
    void MigrateDB() override;
    bool CleanFileContents() override;
    // Deletes the row of this path with the lowest key; false when there is none.
    bool RemoveFileContents(const std::string& filePath) override;
    // Deletes every row of each path in one transaction.
    bool RemoveFileContentsOfPaths(const std::vector<std::string>& filePaths) override;
    std::uint64_t WriteFailureCount() const override { return WriteFailures(); }
    // A full drive, a lock held elsewhere and a read-only store in plain words; else the
    // store's own message.
    std::string LastWriteFailureText() const override;

    // Empty folders.
    bool AddFolders(std::vector<DataModel::Model::FolderContentModel>& folderContentModels) override;
    std::vector<DataModel::Model::FolderContentModel> GetFolderContentModels() override;
    bool CleanFolderContents() override;
    bool RemoveFolderContents(const std::string& filePath) override;

    // Excluded folders.
    bool AddExcludedFolder(DataModel::Model::ExcludeFolderModel& model) override;
    bool AddExcludedFolders(std::vector<DataModel::Model::ExcludeFolderModel>& models) override;
    std::vector<DataModel::Model::ExcludeFolderModel> GetExcludedFolders() override;
    bool RemoveExcludedFolder(const std::string& folderPath) override;

    // Custom extensions.
    bool AddCustomExtensions(std::vector<DataModel::Model::CustomExtensionModel>& models) override;
    std::vector<DataModel::Model::CustomExtensionModel> GetCustomExtensions() override;
    bool RemoveCustomExtension(const std::string& extension) override;

    // The settings row (key 1), created with every field 0 on first read.
    DataModel::Model::SettingsModel JQSettings() override { return GetSettings(); }
    // Stores every field of the record in the row of its key; a failure is logged.
    void UpdateSettings(const DataModel::Model::SettingsModel& settings) override;

    // --- The store as a whole ---
    // What keeps the store from being used at start: the file or folder and the reason.
    struct StoreProblem {
        std::string Path;
        std::string Reason;
        bool CanMoveAside = false; // false when the data folder itself cannot be written
    };
    // Opens data.db, checks it through and brings it to the current schema; the problem
    // when that fails or the data folder cannot be written.
    static std::optional<StoreProblem> CheckStore();
    // Renames data.db and its journal files next to it with the date and time; nothing is
    // deleted. Returns the new name; a failure is thrown.
    static std::string MoveStoreAside();

    // A write that failed: SQLite's error code (0 when it had none) and the message.
    struct StoreFailure {
        int ErrorCode = 0;
        std::string Message;
    };
    // Counts the writes that failed in this process, so a caller can tell whether one
    // failed while it ran; the last of them.
    static std::uint64_t WriteFailures();
    static StoreFailure LastWriteFailure();

private:
    DataModel::Model::SettingsModel GetSettings();
};

} // namespace Velmora::Services
