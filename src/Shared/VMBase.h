#pragma once
#include "Interfaces/IJQSettingsContextService.h"
#include "Interfaces/IScanService.h"
#include "Models/FolderModel.h"
#include "Platform/Mvvm/ObservableCollection.h"
#include "Platform/Mvvm/ObservableObject.h"
#include "Platform/Mvvm/RelayCommand.h"
#include "Platform/Mvvm/Visibility.h"

#include <memory>

namespace Velmora::Shared {

using FolderModelList = Platform::ObservableCollection<std::shared_ptr<Models::FolderModel>>;

// Observable state shared by both scan view models: the chosen folders, the busy and progress
// state, the button and panel states and the folder and scan commands.
class VMBase : public Platform::ObservableObject {
public:
    VMBase() = default;
    ~VMBase() override = default;

    // Resolved through the service locator at every read.
    std::shared_ptr<Interfaces::IScanService> ScanService() const;
    // The settings row, read from the database afresh at every read.
    DataModel::Model::SettingsModel Settings() const;

    const std::shared_ptr<FolderModelList>& FolderList() const { return folderList_; }
    void SetFolderList(std::shared_ptr<FolderModelList> value) { SetProperty(folderList_, std::move(value), "FolderList"); }

    bool IsAnalyzing() const { return isAnalyzing_; }
    void SetIsAnalyzing(bool value) { SetProperty(isAnalyzing_, value, "IsAnalyzing"); }

    double ScanProgress() const { return scanProgress_; }
    void SetScanProgress(double value) { SetProperty(scanProgress_, value, "ScanProgress"); }

    bool IsFolderViewEnabled() const { return isFolderViewEnabled_; }
    void SetIsFolderViewEnabled(bool value) { SetProperty(isFolderViewEnabled_, value, "IsFolderViewEnabled"); }

    bool ClearButtonEnabled() const { return clearButtonEnabled_; }
    void SetClearButtonEnabled(bool value) { SetProperty(clearButtonEnabled_, value, "ClearButtonEnabled"); }

    bool SortButtonEnabled() const { return sortButtonEnabled_; }
    void SetSortButtonEnabled(bool value) { SetProperty(sortButtonEnabled_, value, "SortButtonEnabled"); }

    Platform::Visibility FolderListVisibility() const { return folderListVisibility_; }
    void SetFolderListVisibility(Platform::Visibility value) { SetProperty(folderListVisibility_, value, "FolderListVisibility"); }

    Platform::Visibility ProgressBarVisibility() const { return progressBarVisibility_; }
    void SetProgressBarVisibility(Platform::Visibility value) { SetProperty(progressBarVisibility_, value, "ProgressBarVisibility"); }

    std::shared_ptr<Platform::ICommand> AddFolderCommand;
    std::shared_ptr<Platform::ICommand> ScanFoldersCommand;
    std::shared_ptr<Platform::ICommand> ClearAllCommand;
    // Set only by the empty-folder view model.
    std::shared_ptr<Platform::ICommand> SortByNameCommand;
    std::shared_ptr<Platform::ICommand> SortByPathCommand;

private:
    std::shared_ptr<FolderModelList> folderList_;
    bool isAnalyzing_ = false;
    double scanProgress_ = 0;
    bool isFolderViewEnabled_ = false;
    bool clearButtonEnabled_ = false;
    bool sortButtonEnabled_ = false;
    Platform::Visibility folderListVisibility_ = Platform::Visibility::Visible;
    Platform::Visibility progressBarVisibility_ = Platform::Visibility::Visible;
};

} // namespace Velmora::Shared
