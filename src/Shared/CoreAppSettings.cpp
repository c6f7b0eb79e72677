/*
 * Passes each setting straight to the preferences store, with a default supplied on reading when
 * the store has no value. Reading a default does not write it back. Getter and setter repeat the
 * same key literal, so a key changed in only one of them would make saved values unreachable.
 */
#include "Shared/CoreAppSettings.h"

#include "Platform/Preferences.h"

namespace Velmora::Shared {

using Platform::Preferences;

// Defaults to 1, so the count already reads as a first launch before anything has been stored.
std::int32_t CoreAppSettings::LaunchCount() { return Preferences::GetInt32("LaunchCount").value_or(1); }
void CoreAppSettings::SetLaunchCount(std::int32_t value) { Preferences::SetInt32("LaunchCount", value); }
bool CoreAppSettings::UserRated() { return Preferences::GetBool("UserRated").value_or(false); }
void CoreAppSettings::SetUserRated(bool value) { Preferences::SetBool("UserRated", value); }
bool CoreAppSettings::IsGuideShown() { return Preferences::GetBool("IsGuideShown").value_or(false); }
void CoreAppSettings::SetIsGuideShown(bool value) { Preferences::SetBool("IsGuideShown", value); }
// Index 0 stands in until a choice is stored, so the order of the theme options matters to this
// default.
std::int32_t CoreAppSettings::ThemeOptionIndex() { return Preferences::GetInt32("ThemeOptionIndex").value_or(0); }
void CoreAppSettings::SetThemeOptionIndex(std::int32_t value) { Preferences::SetInt32("ThemeOptionIndex", value); }
std::string CoreAppSettings::LastSeenVersion() { return Preferences::GetString("LastSeenVersion").value_or(""); }
void CoreAppSettings::SetLastSeenVersion(const std::string& value) { Preferences::SetString("LastSeenVersion", value); }
bool CoreAppSettings::DontShowSameAppearanceWarning() {
    return Preferences::GetBool("DontShowSameAppearanceWarning").value_or(false);
}
void CoreAppSettings::SetDontShowSameAppearanceWarning(bool value) {
    Preferences::SetBool("DontShowSameAppearanceWarning", value);
}

} // namespace Velmora::Shared
