/*
 * Supplies what the settings page's view model builds on: the option texts and access to the
 * stored settings. The texts are looked up once, during construction, and the derived class fills
 * its option lists from them. The settings row is instead fetched from its service on each read.
 */
#include "ViewModels/SettingsPageVMBase.h"

#include "Interfaces/IJQSettingsContextService.h"
#include "Platform/Mvvm/ServiceCollection.h"
#include "Shared/Constants.h"
#include "Shared/Utility.h"

#include <stdexcept>

namespace Velmora::ViewModels {

namespace C = Shared::Constants;
using Shared::Utility;

// All texts are ready when the constructor ends, which SettingsPageVM::Create relies on when it
// fills the lists right afterwards.
SettingsPageVMBase::SettingsPageVMBase()
    : recycleBinText_(Utility::GetResourceString(C::RECYCLE_BIN_TEXT)),
      permanentText_(Utility::GetResourceString(C::PERMANENT_TEXT)),
      autoText_(Utility::GetResourceString(C::AUTO_TEXT)),
      manualText_(Utility::GetResourceString(C::MANUAL_TEXT)),
      sameContentText_(Utility::GetResourceString(C::SAME_CONTENT_TEXT)),
      sameNameText_(Utility::GetResourceString(C::SAME_NAME_TEXT)),
      sameSizeText_(Utility::GetResourceString(C::SAME_SIZE_TEXT)),
      sameNameSizeText_(Utility::GetResourceString(C::SAME_NAME_SIZE_TEXT)),
      sameAppearanceText_(Utility::GetResourceString(C::SAME_APPEARANCE_TEXT)),
      excludeNoneText_(Utility::GetResourceString(C::EXCLUDE_NONE_TEXT)),
      excludeTinyText_(Utility::GetResourceString(C::EXCLUDE_TINY_TEXT)),
      excludeSmallText_(Utility::GetResourceString(C::EXCLUDE_SMALL_TEXT)),
      excludeMediumText_(Utility::GetResourceString(C::EXCLUDE_MEDIUM_TEXT)),
      excludeLargeText_(Utility::GetResourceString(C::EXCLUDE_LARGE_TEXT)),
      lightThemeText_(Utility::GetResourceString(C::LIGHT_THEME_TEXT)),
      darkThemeText_(Utility::GetResourceString(C::DARK_THEME_TEXT)) {}

// Because nothing is cached here, RestoreSettings only has to raise the property's change for
// listeners to read the restored row.
DataModel::Model::SettingsModel SettingsPageVMBase::JQSettingsData() const {
    return Platform::Ioc::Default().GetRequiredService<Interfaces::IJQSettingsContextService>()->JQSettings();
}

void SettingsPageVMBase::SetJQSettingsData(DataModel::Model::SettingsModel value) {
    jqSettingsData_ = value;
    OnPropertyChanged(Property::JQSettingsData);
}

} // namespace Velmora::ViewModels
