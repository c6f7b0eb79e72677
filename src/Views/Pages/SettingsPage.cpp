/*
 * Turns the user's change of a settings control into a new settings row. Each handler picks the
 * matching converter from the adapter and passes it with the control's value to WriteBack, which
 * converts the value back into a whole SettingsModel and gives that to the view model.
 */
#include "Views/Pages/SettingsPage.h"

#include "DataModel/Model/SettingsModel.h"
#include "Views/Navigation/Guarded.h"

#include <cstdint>

namespace Velmora::Views {

using DataModel::Model::SettingsModel;

SettingsPage::SettingsPage()
    : vm_(ViewModels::SettingsPageVM::Create()), adapter_(new SettingsPageVMAdapter(vm_, this)) {}

SettingsPage::~SettingsPage() = default;

void SettingsPage::WriteBack(const Converters::IValueConverter& converter, const std::any& value) {
    // The cast throws std::bad_any_cast when the converter returns anything but a SettingsModel,
    // and the view model then keeps the row it had.
    auto row = std::any_cast<SettingsModel>(converter.ConvertBack(value, typeid(SettingsModel), {}, {}));
    vm_->SetJQSettingsData(std::move(row));
}

void SettingsPage::WriteIndex(const Converters::IValueConverter& converter, int index) {
    // std::any is read back by exact type, so the index is boxed as std::int32_t.
    Guarded([&] { WriteBack(converter, std::any(static_cast<std::int32_t>(index))); });
}

void SettingsPage::deletionPromptToggled(bool on) {
    Guarded([&] { WriteBack(adapter_->Converters().DeletionWarningConverter, std::any(on)); });
}
void SettingsPage::fileExclusionActivated(int index) { WriteIndex(adapter_->Converters().FileExclusionConverter, index); }
void SettingsPage::scanTypeActivated(int index) { WriteIndex(adapter_->Converters().ScanAlgoTypeConverter, index); }
void SettingsPage::duplicatesSelectionActivated(int index) {
    WriteIndex(adapter_->Converters().DuplicatesAutoSelectionConverter, index);
}
void SettingsPage::deletionModeActivated(int index) { WriteIndex(adapter_->Converters().DeletionModeConverter, index); }
void SettingsPage::themeActivated(int index) { WriteIndex(adapter_->Converters().AppThemeConverter, index); }

} // namespace Velmora::Views
