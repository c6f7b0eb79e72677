/*
 * Presents the settings view model to QML as option texts, selected positions, two list models and
 * commands. A control combines two reads: its texts come from the view model's list, and its index
 * comes from the stored settings row through a converter. Both must count positions alike for the
 * right text to be selected. The properties are read-only, so changes have to reach the view model
 * by another way before the signals bring them back here.
 */
#pragma once
// moc cannot parse the standard library headers these bring in.
#ifndef Q_MOC_RUN
#include "Converters/DeletionModeSettingsConverter.h"
#include "Converters/DeletionPromptConverter.h"
#include "Converters/DuplicatesAutoSelectionConverter.h"
#include "Converters/FileSizeExclusionConverter.h"
#include "Converters/ScanTypeConverter.h"
#include "Converters/ThemeConverter.h"
#include "ViewModels/SettingsPageVM.h"
#endif
#include "Views/Adapters/BindingAdapter.h"
#include "Views/Lists/CustomExtensionListModel.h"
#include "Views/Lists/FolderListModel.h"

#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace Velmora::Views {

// The six settings converters, named by their resource keys.
struct SettingsConverters {
    // The only converter of the six read as a bool; the other five are read as std::int32_t
    // through Index().
    Converters::DeletionPromptConverter DeletionWarningConverter;
    Converters::FileSizeExclusionConverter FileExclusionConverter;
    Converters::ScanTypeConverter ScanAlgoTypeConverter;
    // The member has the same name as its type; the Converters:: qualifier keeps the two apart in
    // this declaration.
    Converters::DuplicatesAutoSelectionConverter DuplicatesAutoSelectionConverter;
    Converters::DeletionModeSettingsConverter DeletionModeConverter;
    Converters::ThemeConverter AppThemeConverter;
};

// Binds the settings view model. The six control values are read from the store through
// their converters whenever the view model raises "JQSettingsData".
class SettingsPageVMAdapter : public Velmora::Views::BindingAdapter {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the settings page.")
    Q_PROPERTY(bool openExcludeFolderExpander READ openExcludeFolderExpander NOTIFY openExcludeFolderExpanderChanged)
    Q_PROPERTY(bool openCustomExtensionExpander READ openCustomExtensionExpander NOTIFY openCustomExtensionExpanderChanged)
    Q_PROPERTY(QStringList fileExclusionFilters READ fileExclusionFilters NOTIFY fileExclusionFiltersChanged)
    Q_PROPERTY(QStringList scanTypes READ scanTypes NOTIFY scanTypesChanged)
    Q_PROPERTY(QStringList duplicateSelectionModes READ duplicateSelectionModes NOTIFY duplicateSelectionModesChanged)
    Q_PROPERTY(QStringList deletionModes READ deletionModes NOTIFY deletionModesChanged)
    Q_PROPERTY(QStringList themes READ themes NOTIFY themesChanged)
    Q_PROPERTY(Velmora::Views::FolderListModel* excludedFolders READ excludedFolders CONSTANT)
    Q_PROPERTY(Velmora::Views::CustomExtensionListModel* customExtensions READ customExtensions CONSTANT)
    Q_PROPERTY(bool deletionPromptOn READ deletionPromptOn NOTIFY jqSettingsDataChanged)
    Q_PROPERTY(int fileExclusionIndex READ fileExclusionIndex NOTIFY jqSettingsDataChanged)
    Q_PROPERTY(int scanTypeIndex READ scanTypeIndex NOTIFY jqSettingsDataChanged)
    Q_PROPERTY(int duplicatesSelectionIndex READ duplicatesSelectionIndex NOTIFY jqSettingsDataChanged)
    Q_PROPERTY(int deletionModeIndex READ deletionModeIndex NOTIFY jqSettingsDataChanged)
    Q_PROPERTY(int themeIndex READ themeIndex NOTIFY jqSettingsDataChanged)

public:
    // The view model must not be null, because the constructor body reads its lists at once.
    SettingsPageVMAdapter(std::shared_ptr<ViewModels::SettingsPageVM> vm, QObject* parent = nullptr);
    ~SettingsPageVMAdapter() override;

    // This method shares its name with the Converters namespace. The parameter type of Index()
    // still resolves, because a name before :: is looked up among namespaces and types only, not
    // functions. The reference returned is valid as long as the adapter lives.
    const SettingsConverters& Converters() const { return converters_; }

    bool openExcludeFolderExpander() const { return vm_->OpenExcludeFolderExpander(); }
    bool openCustomExtensionExpander() const { return vm_->OpenCustomExtensionExpander(); }
    // The text lists are copied at each read, so QML sees an added text only after the matching
    // signal makes it read again.
    QStringList fileExclusionFilters() const { return Texts(vm_->FileExclusionFilters()); }
    QStringList scanTypes() const { return Texts(vm_->ScanTypes()); }
    QStringList duplicateSelectionModes() const { return Texts(vm_->DuplicateSelectionModes()); }
    QStringList deletionModes() const { return Texts(vm_->DeletionModes()); }
    QStringList themes() const { return Texts(vm_->Themes()); }
    // Unlike the text lists, this is a live model whose address stays fixed; a replaced collection
    // is swapped in behind it.
    FolderListModel* excludedFolders() const { return excludedFolders_; }
    CustomExtensionListModel* customExtensions() const { return customExtensions_; }
    bool deletionPromptOn() const;
    // Each index getter differs only in the converter it passes, and each call reads the settings
    // row anew.
    int fileExclusionIndex() const { return Index(converters_.FileExclusionConverter); }
    int scanTypeIndex() const { return Index(converters_.ScanAlgoTypeConverter); }
    int duplicatesSelectionIndex() const { return Index(converters_.DuplicatesAutoSelectionConverter); }
    int deletionModeIndex() const { return Index(converters_.DeletionModeConverter); }
    int themeIndex() const { return Index(converters_.AppThemeConverter); }

    // These commands take no argument, so they receive an empty std::any.
    Q_INVOKABLE void addFolder() { Execute(vm_->AddFolderCommand); }
    Q_INVOKABLE void addCustomExtensions() { Execute(vm_->AddCustomExtensionsCommand); }
    Q_INVOKABLE void generateLogFile() { Execute(vm_->GenerateLogFileCommand); }
    Q_INVOKABLE void backup() { Execute(vm_->BackupCommand); }
    Q_INVOKABLE void restore() { Execute(vm_->RestoreCommand); }

signals:
    void openExcludeFolderExpanderChanged();
    void openCustomExtensionExpanderChanged();
    void fileExclusionFiltersChanged();
    void scanTypesChanged();
    void duplicateSelectionModesChanged();
    void deletionModesChanged();
    void themesChanged();
    // Shared by the prompt switch and the five indexes, since they all derive from the same row.
    void jqSettingsDataChanged();

private:
    static QStringList Texts(const std::shared_ptr<ViewModels::TextList>& list);
    int Index(const Converters::IValueConverter& converter) const;

    // Shared ownership keeps the view model alive while the getters, which use it without a null
    // check, can be called.
    std::shared_ptr<ViewModels::SettingsPageVM> vm_;
    // Held by value so that the reference given out by Converters() needs no separate owner.
    SettingsConverters converters_;
    // Created with this adapter as parent, which deletes them; they are not to be deleted by hand.
    FolderListModel* excludedFolders_;
    CustomExtensionListModel* customExtensions_;
};

} // namespace Velmora::Views
