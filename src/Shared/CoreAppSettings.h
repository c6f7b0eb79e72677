#pragma once
#include <cstdint>
#include <string>

namespace Velmora::Shared {

// Typed accessors over the local preferences store. Nothing is cached.
class CoreAppSettings {
public:
    static std::int32_t LaunchCount();
    static void SetLaunchCount(std::int32_t value);
    static bool UserRated();
    static void SetUserRated(bool value);
    static bool IsGuideShown();
    static void SetIsGuideShown(bool value);
    static std::int32_t ThemeOptionIndex();
    static void SetThemeOptionIndex(std::int32_t value);
    static std::string LastSeenVersion();
    static void SetLastSeenVersion(const std::string& value);
    static bool DontShowSameAppearanceWarning();
    static void SetDontShowSameAppearanceWarning(bool value);
    // The promotion key, read and written directly through the same store by its callers.
    static constexpr const char* QWAdvertShownKey = "QWAdvertShown";
};

} // namespace Velmora::Shared
