#pragma once
#include "DataModel/Model/ExcludeFolderModel.h"
#include "Interfaces/IFileStorageContextService.h"
#include "Interfaces/IScanComponentService.h"
#include "Models/FileContentModelToDisplay.h"
#include "Models/MenuFlyoutItemModel.h"
#include "Shared/VMBase.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Velmora::Shared {

using FileRowList = Platform::ObservableCollection<std::shared_ptr<Models::FileContentModelToDisplay>>;
using MenuItemList = Platform::ObservableCollection<std::shared_ptr<Models::MenuFlyoutItemModel>>;

// State and commands of the duplicate-scan page: the result list, the select-by-folder menu,
// the summary texts and the result commands.
class ScanDuplicatesPageVMBase : public VMBase {
public:
    // The names the setters raise in PropertyChanged (the adapters map the same constants).
    struct Property : VMBase::Property {
        static constexpr const char* FileContentModels = "FileContentModels";
        static constexpr const char* MenuFlyoutItems = "MenuFlyoutItems";
        static constexpr const char* TotalDuplicateCount = "TotalDuplicateCount";
        static constexpr const char* TotalDuplicatesSize = "TotalDuplicatesSize";
    };

    ScanDuplicatesPageVMBase() = default;

    // Resolved through the service locator at every read.
    std::shared_ptr<Interfaces::IFileStorageContextService> FileStorageContextService() const;

    // The page's file-kind strategy, handed over by the page before any scan.
    std::shared_ptr<Interfaces::IScanComponentService> ScanComponentService;
    // Read once by the view model's constructor.
    std::vector<DataModel::Model::ExcludeFolderModel> ExcludedFolders;

    const std::shared_ptr<FileRowList>& FileContentModels() const { return fileContentModels_; }
    void SetFileContentModels(std::shared_ptr<FileRowList> value) { SetProperty(fileContentModels_, std::move(value), Property::FileContentModels); }

    const std::shared_ptr<MenuItemList>& MenuFlyoutItems() const { return menuFlyoutItems_; }
    void SetMenuFlyoutItems(std::shared_ptr<MenuItemList> value) { SetProperty(menuFlyoutItems_, std::move(value), Property::MenuFlyoutItems); }

    const std::optional<std::string>& TotalDuplicateCount() const { return totalDuplicateCount_; }
    void SetTotalDuplicateCount(std::optional<std::string> value) { SetProperty(totalDuplicateCount_, std::move(value), Property::TotalDuplicateCount); }

    // Bytes over the checked file rows.
    std::uint64_t TotalDuplicatesSize() const { return totalDuplicatesSize_; }
    void SetTotalDuplicatesSize(std::uint64_t value) { SetProperty(totalDuplicatesSize_, value, Property::TotalDuplicatesSize); }

    std::shared_ptr<Platform::ICommand> DeleteDuplicatesCommand;
    std::shared_ptr<Platform::ICommand> BackupCommand;
    std::shared_ptr<Platform::ICommand> SortCommand;      // text parameter: a sort key
    std::shared_ptr<Platform::ICommand> SelectionCommand; // text parameter: a selection key or folder path
    std::shared_ptr<Platform::ICommand> SaveResultsCommand;
    std::shared_ptr<Platform::ICommand> LoadResultsCommand;

private:
    std::shared_ptr<FileRowList> fileContentModels_;
    std::shared_ptr<MenuItemList> menuFlyoutItems_;
    std::optional<std::string> totalDuplicateCount_;
    std::uint64_t totalDuplicatesSize_ = 0;
};

} // namespace Velmora::Shared
