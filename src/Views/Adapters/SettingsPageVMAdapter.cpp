/*
 * Connects the settings view model to QML: lists go into models or string lists, and the control
 * values are converted from a freshly read settings row. The constructor takes over the present
 * lists, maps the names and observes last.
 */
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
    using P = ViewModels::SettingsPageVMBase::Property;
    Map(P::OpenExcludeFolderExpander, [this] { emit openExcludeFolderExpanderChanged(); });
    Map(P::OpenCustomExtensionExpander, [this] { emit openCustomExtensionExpanderChanged(); });
    Map(P::ExcludedFolders, [this] { excludedFolders_->SetCollection(vm_->ExcludedFolders()); });
    Map(P::CustomExtensions, [this] { customExtensions_->SetCollection(vm_->CustomExtensions()); });
    // This one signal notifies six properties, so QML reads the row once for each of them that is
    // bound.
    Map(P::JQSettingsData, [this] { emit jqSettingsDataChanged(); });
    Map(P::FileExclusionFilters, [this] { emit fileExclusionFiltersChanged(); });
    Map(P::ScanTypes, [this] { emit scanTypesChanged(); });
    Map(P::DuplicateSelectionModes, [this] { emit duplicateSelectionModesChanged(); });
    Map(P::DeletionModes, [this] { emit deletionModesChanged(); });
    Map(P::Themes, [this] { emit themesChanged(); });
    Observe(vm_);
}

SettingsPageVMAdapter::~SettingsPageVMAdapter() = default;

// A null list gives an empty result, so QML can bind before the options are assigned.
QStringList SettingsPageVMAdapter::Texts(const std::shared_ptr<ViewModels::TextList>& list) {
    QStringList texts;
    if (!list) return texts;
    for (const auto& text : list->Items()) texts.append(QString::fromStdString(text));
    return texts;
}

// Each read takes the row from the store afresh.
bool SettingsPageVMAdapter::deletionPromptOn() const {
    // Preset so that a failed read or conversion leaves the prompt switched on.
    bool on = true;
    Guarded([&] {
        on = std::any_cast<bool>(converters_.DeletionWarningConverter.Convert(vm_->JQSettingsData(), typeid(bool), {}, {}));
    });
    return on;
}

// The converter must return std::int32_t exactly, since any_cast does not convert between integer
// types. A result of 2 selects the third option text; a failure leaves 0, the first one.
int SettingsPageVMAdapter::Index(const Converters::IValueConverter& converter) const {
    int index = 0;
    Guarded([&] {
        index = std::any_cast<std::int32_t>(converter.Convert(vm_->JQSettingsData(), typeid(std::int32_t), {}, {}));
    });
    return index;
}

} // namespace Velmora::Views
