#pragma once
#include "Interfaces/IFileStorageContextService.h"
#include "Interfaces/IFolderStorageContextService.h"
#include "Interfaces/IScanComponentService.h"
#include "Models/FolderModel.h"
#include "Platform/Async/Progress.h"
#include "Platform/Async/Task.h"
#include "Platform/Storage/StorageFolder.h"

#include <memory>
#include <string>
#include <vector>

namespace Velmora::Interfaces {

// The engine of both scans: the duplicate scan (set-up, queries, walk) and the empty-folder
// scan.
class IScanService {
public:
    virtual ~IScanService() = default;
    // Prepares a duplicate scan: fresh state, the component's options narrowed by the size
    // and excluded-folder filters of the settings.
    virtual void Initialize(std::shared_ptr<IFileStorageContextService> fileStorageContextService,
                            std::shared_ptr<IScanComponentService> scanComponentService) = 0;
    virtual void InitializeForEmptyFolderScan(std::shared_ptr<IFolderStorageContextService> folderStorageContextService) = 0;
    // One query per token's folder, with the current options.
    virtual Platform::Task<void> GetQueryListFromFolders(std::vector<std::string> FolderTokens) = 0;
    // One query per chosen folder, each with its own depth.
    virtual Platform::Task<void> GetQueryListFromFolderModels(std::vector<Models::FolderModel> folderModels) = 0;
    // While the queries of the scan being set up count their files, the count is shown on
    // progress (below the walk's first whole value, which goes on from there).
    virtual void ReportCountTo(std::shared_ptr<Platform::IProgress<double>> /*progress*/) {}
    // Walks every file of the queries and stores the duplicate records, reporting progress.
    virtual Platform::Task<void> ProcessFiles(std::shared_ptr<Platform::IProgress<double>> progress) = 0;
    // Stores the innermost empty folders below each folder, one store call per folder.
    virtual Platform::Task<void> GetAllFoldersDeep(std::vector<std::shared_ptr<Platform::Storage::StorageFolder>> Folders) = 0;
    // One query per user library (pictures, music, videos).
    virtual Platform::Task<void> CreateQueryOptionsForUserLibrary() = 0;
    // Ends a running scan at its next file (the application is closing). Does nothing when
    // no scan runs.
    virtual void Stop() {}
    // Reserves the engine for one scan, from its set-up until its records are read; none while
    // another scan holds it (two scans at once would share one walk's state; the refusal
    // is logged). The reservation ends when the returned object goes.
    virtual std::shared_ptr<void> TryReserve() { return std::make_shared<int>(0); }
};

} // namespace Velmora::Interfaces
