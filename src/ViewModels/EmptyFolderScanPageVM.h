#pragma once
#include "DataModel/Model/FolderContentModel.h"
#include "Platform/Async/FireAndForget.h"
#include "Platform/Async/Progress.h"
#include "Shared/EmptyFolderScanPageVMBase.h"

#include <any>
#include <memory>
#include <vector>

namespace Velmora::ViewModels {

// The empty-folder page's view model: the chosen folders, the empty-folder walk, the
// numbered result list with its sorts, opening a folder, clearing and deleting to the trash.
// Held by shared_ptr (make it with Create): every command and handler keeps it alive for
// its run, and the rows' commands hold it weakly. A scan, a deletion or a clear holds the
// one busy flag; a sort, clear, scan or deletion asked for meanwhile does nothing.
class EmptyFolderScanPageVM : public Shared::EmptyFolderScanPageVMBase,
                              public std::enable_shared_from_this<EmptyFolderScanPageVM> {
    struct Token {};

public:
    // Empties the stored empty folders, makes the commands and enables the folder list.
    static std::shared_ptr<EmptyFolderScanPageVM> Create();
    explicit EmptyFolderScanPageVM(Token);

    // Picks a folder and adds it (AddFolderCommand).
    Platform::FireAndForget AddFolder();
    // Adds the folder unless it is null or already chosen (also the page's drop handler).
    void ProcessFolder(std::shared_ptr<Platform::Storage::StorageFolder> folder);
    // Walks the chosen folders and lists the empty folders found (ScanFoldersCommand).
    Platform::FireAndForget ScanFolders();
    // Fills the current list with a numbered header row and a checked folder row per folder.
    void ArrangeEmptyFolders(const std::vector<DataModel::Model::FolderContentModel>& emptyFolders);
    void SortFoldersByName();
    void SortFoldersByPath();
    // Asks first; on the primary answer empties the chosen folders and the store.
    Platform::FireAndForget ClearScanData();
    // obj: a std::shared_ptr<Models::FolderContentModelToDisplay>; opens its folder.
    Platform::FireAndForget ViewFolder(std::any obj);
    // Moves every checked folder to the trash, last row first, reporting progress.
    Platform::FireAndForget DeleteEmptyFolders();
    void Progress_ProgressChanged(const std::any& sender, double e);

    // Whether leaving the page loses something: listed folders, or chosen folders while no
    // results are shown.
    bool HasResultsToLose() const;

private:
    void SortBy(bool byName);
    // After a deletion: the headers of deleted folders go, and the count line follows.
    void RemoveEmptyHeaders();
    // A new command that opens the folder of the row given as parameter.
    std::shared_ptr<Platform::ICommand> NewViewFolderCommand();

    std::shared_ptr<Platform::Progress<double>> progress;
    std::shared_ptr<Platform::IProgress<double>> iprogress;
};

} // namespace Velmora::ViewModels
