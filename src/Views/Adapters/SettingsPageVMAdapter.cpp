#include "Views/Adapters/SettingsPageVMAdapter.h"

#include "Views/Navigation/Guarded.h"

#include <cstdint>

namespace Velmora::Views {

using DataModel::Model::SettingsModel;

SettingsPageVMAdapter::SettingsPageVMAdapter(std::shared_ptr<ViewModels::SettingsPageVM> vm, QObject* parent)
    : BindingAdapter(parent),
      vm_(std::move(vm)),
      excludedFolders_(new FolderListModel(this)),
      customExtensions_(new CustomExtensionListModel(this)) {
    excludedFolders_->SetCollection(vm_->ExcludedFolders());
    customExtensions_->SetCollection(vm_->CustomExtensions());
    Map("OpenExcludeFolderExpander", [this] { emit openExcludeFolderExpanderChanged(); });
    Map("OpenCustomExtensionExpander", [this] { emit openCustomExtensionExpanderChanged(); });
    Map("ExcludedFolders", [this] { excludedFolders_->SetCollection(vm_->ExcludedFolders()); });
    Map("CustomExtensions", [this] { customExtensions_->SetCollection(vm_->CustomExtensions()); });
    Map("JQSettingsData", [this] { emit jqSettingsDataChanged(); });
    Map("FileExclusionFilters", [this] { emit fileExclusionFiltersChanged(); });
    Map("ScanTypes", [this] { emit scanTypesChanged(); });
    Map("DuplicateSelectionModes", [this] { emit duplicateSelectionModesChanged(); });
    Map("DeletionModes", [this] { emit deletionModesChanged(); });
    Map("Themes", [this] { emit themesChanged(); });
    Observe(vm_);
}

SettingsPageVMAdapter::~SettingsPageVMAdapter() = default;

QStringList SettingsPageVMAdapter::Texts(const std::shared_ptr<ViewModels::TextList>& list) {
    QStringList texts;
    if (!list) return texts;
    for (const auto& text : list->Items()) texts.append(QString::fromStdString(text));
    return texts;
}

// Each read takes the row from the store afresh.
bool SettingsPageVMAdapter::deletionPromptOn() const {
    bool on = true;
    Guarded([&] {
        on = std::any_cast<bool>(converters_.DeletionWarningConverter.Convert(vm_->JQSettingsData(), typeid(bool), {}, {}));
    });
    return on;
}

int SettingsPageVMAdapter::Index(const Converters::IValueConverter& converter) const {
    int index = 0;
    Guarded([&] {
        index = std::any_cast<std::int32_t>(converter.Convert(vm_->JQSettingsData(), typeid(std::int32_t), {}, {}));
    });
    return index;
}

} // namespace Velmora::Views
