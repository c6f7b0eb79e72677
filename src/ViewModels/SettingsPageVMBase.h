/*
 * Keeps the settings page's state in private fields behind getter and setter pairs. A setter hands
 * the new value and its property name to SetProperty, listeners receive the name, and they read
 * the value back through the matching getter. The option lists are shared pointers, so replacing a
 * list goes through a setter while adding items to one does not. The settings row differs: its
 * getter reads the store, so the store has to hold the new row by the time the change is raised.
 */
#pragma once
#include "DataModel/Model/SettingsModel.h"
#include "Models/CustomExtensionModelToDisplay.h"
#include "Models/FolderModel.h"
#include "Platform/Mvvm/ObservableCollection.h"
#include "Platform/Mvvm/ObservableObject.h"
#include "Platform/Mvvm/RelayCommand.h"

#include <memory>
#include <string>

namespace Velmora::ViewModels {

using TextList = Platform::ObservableCollection<std::string>;
using ExcludedFolderList = Platform::ObservableCollection<std::shared_ptr<Models::FolderModel>>;
using CustomExtensionList = Platform::ObservableCollection<std::shared_ptr<Models::CustomExtensionModelToDisplay>>;

// State, option texts and commands of the settings page. In each option list the position of
// a text is the value of its settings enumeration.
class SettingsPageVMBase : public Platform::ObservableObject {
public:
    // The names the setters raise in PropertyChanged (the adapters map the same constants).
    struct Property {
        // BindingAdapter looks names up by their text, so these constants must stay distinct; two
        // equal texts would run the callbacks of both properties.
        static constexpr const char* Themes = "Themes";
        static constexpr const char* ExcludedFolders = "ExcludedFolders";
        static constexpr const char* CustomExtensions = "CustomExtensions";
        static constexpr const char* DeletionModes = "DeletionModes";
        static constexpr const char* DuplicateSelectionModes = "DuplicateSelectionModes";
        static constexpr const char* ScanTypes = "ScanTypes";
        static constexpr const char* FileExclusionFilters = "FileExclusionFilters";
        static constexpr const char* OpenExcludeFolderExpander = "OpenExcludeFolderExpander";
        static constexpr const char* OpenCustomExtensionExpander = "OpenCustomExtensionExpander";
        // One name stands for the whole row: the settings adapter answers it with a single signal
        // that refreshes six control values.
        static constexpr const char* JQSettingsData = "JQSettingsData";
    };

    // Looks up the sixteen option texts.
    SettingsPageVMBase();

    // The command pointers are null until assigned. BindingAdapter::Execute accepts a null one, so
    // a control whose command is not set simply has no effect.
    std::shared_ptr<Platform::ICommand> AddFolderCommand;
    std::shared_ptr<Platform::ICommand> AddCustomExtensionsCommand;
    std::shared_ptr<Platform::ICommand> GenerateLogFileCommand;
    std::shared_ptr<Platform::ICommand> BackupCommand;
    std::shared_ptr<Platform::ICommand> RestoreCommand;

    // The settings row read from the store at every call (never the stored field). Every
    // row handed to the setter is a fresh copy, so each call raises "JQSettingsData" and the
    // page reads the row again.
    DataModel::Model::SettingsModel JQSettingsData() const;
    void SetJQSettingsData(DataModel::Model::SettingsModel value);

    // The getter returns a reference to the field itself, so a later set changes what that
    // reference shows. Copy the pointer to hold on to the old list.
    const std::shared_ptr<TextList>& Themes() const { return themes_; }
    void SetThemes(std::shared_ptr<TextList> value) { SetProperty(themes_, std::move(value), Property::Themes); }

    const std::shared_ptr<ExcludedFolderList>& ExcludedFolders() const { return excludedFolders_; }
    // The settings adapter answers this name by giving its folder model the new list, so the model
    // object that QML holds stays the same.
    void SetExcludedFolders(std::shared_ptr<ExcludedFolderList> value) {
        SetProperty(excludedFolders_, std::move(value), Property::ExcludedFolders);
    }

    const std::shared_ptr<CustomExtensionList>& CustomExtensions() const { return customExtensions_; }
    void SetCustomExtensions(std::shared_ptr<CustomExtensionList> value) {
        SetProperty(customExtensions_, std::move(value), Property::CustomExtensions);
    }

    const std::shared_ptr<TextList>& DeletionModes() const { return deletionModes_; }
    void SetDeletionModes(std::shared_ptr<TextList> value) { SetProperty(deletionModes_, std::move(value), Property::DeletionModes); }

    const std::shared_ptr<TextList>& DuplicateSelectionModes() const { return duplicateSelectionModes_; }
    void SetDuplicateSelectionModes(std::shared_ptr<TextList> value) {
        SetProperty(duplicateSelectionModes_, std::move(value), Property::DuplicateSelectionModes);
    }

    const std::shared_ptr<TextList>& ScanTypes() const { return scanTypes_; }
    void SetScanTypes(std::shared_ptr<TextList> value) { SetProperty(scanTypes_, std::move(value), Property::ScanTypes); }

    const std::shared_ptr<TextList>& FileExclusionFilters() const { return fileExclusionFilters_; }
    void SetFileExclusionFilters(std::shared_ptr<TextList> value) {
        SetProperty(fileExclusionFilters_, std::move(value), Property::FileExclusionFilters);
    }

    bool OpenExcludeFolderExpander() const { return openExcludeFolderExpander_; }
    void SetOpenExcludeFolderExpander(bool value) { SetProperty(openExcludeFolderExpander_, value, Property::OpenExcludeFolderExpander); }

    bool OpenCustomExtensionExpander() const { return openCustomExtensionExpander_; }
    void SetOpenCustomExtensionExpander(bool value) {
        SetProperty(openCustomExtensionExpander_, value, Property::OpenCustomExtensionExpander);
    }

protected:
    // These four texts, five in each of the next two groups and two themes make up the sixteen
    // that the constructor looks up.
    std::string recycleBinText_, permanentText_, autoText_, manualText_;
    std::string sameContentText_, sameNameText_, sameSizeText_, sameNameSizeText_, sameAppearanceText_;
    std::string excludeNoneText_, excludeTinyText_, excludeSmallText_, excludeMediumText_, excludeLargeText_;
    std::string lightThemeText_, darkThemeText_;

private:
    DataModel::Model::SettingsModel jqSettingsData_;
    // The list pointers are null until assigned; the settings adapter turns a null text list into
    // an empty QStringList.
    std::shared_ptr<TextList> themes_;
    std::shared_ptr<ExcludedFolderList> excludedFolders_;
    std::shared_ptr<CustomExtensionList> customExtensions_;
    std::shared_ptr<TextList> deletionModes_;
    std::shared_ptr<TextList> duplicateSelectionModes_;
    std::shared_ptr<TextList> scanTypes_;
    std::shared_ptr<TextList> fileExclusionFilters_;
    // The initial values matter: a plain bool member would be indeterminate if it were read before
    // the first set.
    bool openExcludeFolderExpander_ = false;
    bool openCustomExtensionExpander_ = false;
};

} // namespace Velmora::ViewModels
