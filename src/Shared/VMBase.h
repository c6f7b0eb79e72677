#pragma once
#include "Interfaces/IJQSettingsContextService.h"
#include "Interfaces/IScanService.h"
#include "Models/FolderModel.h"
#include "Platform/Mvvm/ObservableCollection.h"
#include "Platform/Mvvm/ObservableObject.h"
#include "Platform/Mvvm/RelayCommand.h"
#include "Platform/Mvvm/Visibility.h"

#include <any>
#include <functional>
#include <memory>
#include <utility>

namespace Velmora::Shared {

using FolderModelList = Platform::ObservableCollection<std::shared_ptr<Models::FolderModel>>;

// Observable state shared by both scan view models: the chosen folders, the busy and progress
// state, the button and panel states and the folder and scan commands; and what both pages
// do with the chosen folders.
class VMBase : public Platform::ObservableObject {
public:
    // The names the setters raise in PropertyChanged (the adapters map the same constants).
    struct Property {
        static constexpr const char* FolderList = "FolderList";
        static constexpr const char* IsAnalyzing = "IsAnalyzing";
        static constexpr const char* ScanProgress = "ScanProgress";
        static constexpr const char* IsFolderViewEnabled = "IsFolderViewEnabled";
        static constexpr const char* ClearButtonEnabled = "ClearButtonEnabled";
        static constexpr const char* SortButtonEnabled = "SortButtonEnabled";
        static constexpr const char* FolderListVisibility = "FolderListVisibility";
        static constexpr const char* ProgressBarVisibility = "ProgressBarVisibility";
    };

    using StorageFolderPtr = std::shared_ptr<Platform::Storage::StorageFolder>;

    VMBase() = default;
    ~VMBase() override = default;

    // --- Chosen folders ---
    // Whether the folder may be added: not null and not chosen already (same exact path).
    bool IsFolderProper(const StorageFolderPtr& folder) const;
    // parameter: a std::shared_ptr<Models::FolderModel> of the list; anything else is ignored.
    void RemoveFolder(const std::any& parameter);
    // Marks every chosen folder that lies inside another chosen folder as excluded, so the
    // walk reaches it once, through its ancestor; earlier marks are cleared first. An entry
    // without a folder handle is placed by its FolderPath.
    void FilterSelectedFolders();

    // True while an operation holds the page (a scan, sort, deletion, backup, load or clear).
    bool IsBusy() const { return *busy_; }

    // Resolved through the service locator at every read.
    std::shared_ptr<Interfaces::IScanService> ScanService() const;
    // The settings row, read from the database afresh at every read.
    DataModel::Model::SettingsModel Settings() const;

    const std::shared_ptr<FolderModelList>& FolderList() const { return folderList_; }
    void SetFolderList(std::shared_ptr<FolderModelList> value) { SetProperty(folderList_, std::move(value), Property::FolderList); }

    bool IsAnalyzing() const { return isAnalyzing_; }
    void SetIsAnalyzing(bool value) { SetProperty(isAnalyzing_, value, Property::IsAnalyzing); }

    double ScanProgress() const { return scanProgress_; }
    void SetScanProgress(double value) { SetProperty(scanProgress_, value, Property::ScanProgress); }

    bool IsFolderViewEnabled() const { return isFolderViewEnabled_; }
    void SetIsFolderViewEnabled(bool value) { SetProperty(isFolderViewEnabled_, value, Property::IsFolderViewEnabled); }

    bool ClearButtonEnabled() const { return clearButtonEnabled_; }
    void SetClearButtonEnabled(bool value) { SetProperty(clearButtonEnabled_, value, Property::ClearButtonEnabled); }

    bool SortButtonEnabled() const { return sortButtonEnabled_; }
    void SetSortButtonEnabled(bool value) { SetProperty(sortButtonEnabled_, value, Property::SortButtonEnabled); }

    Platform::Visibility FolderListVisibility() const { return folderListVisibility_; }
    void SetFolderListVisibility(Platform::Visibility value) { SetProperty(folderListVisibility_, value, Property::FolderListVisibility); }

    Platform::Visibility ProgressBarVisibility() const { return progressBarVisibility_; }
    void SetProgressBarVisibility(Platform::Visibility value) { SetProperty(progressBarVisibility_, value, Property::ProgressBarVisibility); }

    std::shared_ptr<Platform::ICommand> AddFolderCommand;
    std::shared_ptr<Platform::ICommand> ScanFoldersCommand;
    std::shared_ptr<Platform::ICommand> ClearAllCommand;
    // Set only by the empty-folder view model.
    std::shared_ptr<Platform::ICommand> SortByNameCommand;
    std::shared_ptr<Platform::ICommand> SortByPathCommand;

protected:
    // Held by a running operation; the page is free again when the last copy goes. It keeps
    // its flag alive, so a scope outliving the view model is harmless.
    class BusyScope {
    public:
        explicit BusyScope(std::shared_ptr<bool> flag) : flag_(std::move(flag)) { *flag_ = true; }
        ~BusyScope() { *flag_ = false; }
        BusyScope(const BusyScope&) = delete;
        BusyScope& operator=(const BusyScope&) = delete;

    private:
        std::shared_ptr<bool> flag_;
    };
    using Busy = std::shared_ptr<BusyScope>;
    // A new scope, or null when the page is held already.
    Busy TryEnterBusy();

    // A chosen-folder entry for the folder, with its remove command; the command reaches
    // the view model weakly.
    std::shared_ptr<Models::FolderModel> NewFolderModel(const StorageFolderPtr& folder, std::weak_ptr<VMBase> owner) const;

    // Commands that run the action on the view model while it lives: a command kept by a
    // binding after the page went away does nothing. The action is a member function or a
    // callable taking the view model (and, for WeakCommandOf, the parameter).
    template <typename Self, typename Action>
    static std::shared_ptr<Platform::ICommand> WeakCommand(std::weak_ptr<Self> weak, Action action) {
        return std::make_shared<Platform::RelayCommand>([weak = std::move(weak), action] {
            if (auto self = weak.lock()) static_cast<void>(std::invoke(action, *self));
        });
    }
    template <typename Parameter, typename Self, typename Action>
    static std::shared_ptr<Platform::ICommand> WeakCommandOf(std::weak_ptr<Self> weak, Action action) {
        return std::make_shared<Platform::RelayCommandOf<Parameter>>([weak = std::move(weak), action](Parameter parameter) {
            if (auto self = weak.lock()) static_cast<void>(std::invoke(action, *self, std::move(parameter)));
        });
    }

private:
    std::shared_ptr<bool> busy_ = std::make_shared<bool>(false);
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
