#pragma once
#include "Interfaces/IFolderStorageContextService.h"
#include "Models/FolderContentModelToDisplay.h"
#include "Shared/VMBase.h"

#include <memory>
#include <optional>
#include <string>

namespace Velmora::Shared {

using FolderRowList = Platform::ObservableCollection<std::shared_ptr<Models::FolderContentModelToDisplay>>;

// State and commands of the empty-folder page: the result rows, the count line and the row
// commands.
class EmptyFolderScanPageVMBase : public VMBase {
public:
    // The names the setters raise in PropertyChanged (the adapters map the same constants).
    struct Property : VMBase::Property {
        static constexpr const char* FolderContentModels = "FolderContentModels";
        static constexpr const char* TotalEmptyFoldersCount = "TotalEmptyFoldersCount";
    };

    EmptyFolderScanPageVMBase() = default;

    // Resolved through the service locator at every read; throws when it is not registered.
    std::shared_ptr<Interfaces::IFolderStorageContextService> FolderStorageContextService() const;

    // Header rows and folder rows in pairs; none until the first scan.
    const std::shared_ptr<FolderRowList>& FolderContentModels() const { return folderContentModels_; }
    void SetFolderContentModels(std::shared_ptr<FolderRowList> value) {
        SetProperty(folderContentModels_, std::move(value), Property::FolderContentModels);
    }

    // The count line shown above the list.
    const std::optional<std::string>& TotalEmptyFoldersCount() const { return totalEmptyFoldersCount_; }
    void SetTotalEmptyFoldersCount(std::optional<std::string> value) {
        SetProperty(totalEmptyFoldersCount_, std::move(value), Property::TotalEmptyFoldersCount);
    }

    std::shared_ptr<Platform::ICommand> FolderViewCommand;         // parameter: a folder row
    std::shared_ptr<Platform::ICommand> DeleteEmptyFoldersCommand;

private:
    std::shared_ptr<FolderRowList> folderContentModels_;
    std::optional<std::string> totalEmptyFoldersCount_;
};

} // namespace Velmora::Shared
