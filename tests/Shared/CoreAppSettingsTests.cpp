/*
 * Checks the typed settings accessors against the key-value store beneath them, then the lookup of
 * display texts by key. The settings tests each hold a scoped data directory, so values written by
 * one do not become the starting state of another. Setters and getters meet only in the store,
 * which is why a raw write must show through a typed getter.
 */
#include "Platform/Preferences.h"
#include "Platform/Resources.h"
#include "Shared/Constants.h"
#include "Shared/CoreAppSettings.h"
#include "Support/TestSupport.h"

#include <gtest/gtest.h>

using namespace Velmora;
using Shared::CoreAppSettings;

TEST(CoreAppSettingsTest, NeverWrittenValuesReadAsTheirDefaults) {
    Tests::ScopedDataDir data;
    // The default is 1, not 0, so a count that was never written already reads as the first
    // launch.
    EXPECT_EQ(CoreAppSettings::LaunchCount(), 1);
    EXPECT_FALSE(CoreAppSettings::UserRated());
    EXPECT_FALSE(CoreAppSettings::IsGuideShown());
    EXPECT_EQ(CoreAppSettings::ThemeOptionIndex(), 0);
    EXPECT_EQ(CoreAppSettings::LastSeenVersion(), "");
    EXPECT_FALSE(CoreAppSettings::DontShowSameAppearanceWarning());
    // Read straight from the store, a missing value is an empty optional, which stays distinct
    // from a stored false; the typed getters above replace it with a default.
    EXPECT_FALSE(Platform::Preferences::GetBool(CoreAppSettings::QWAdvertShownKey).has_value());
}

TEST(CoreAppSettingsTest, ValuesRoundTripThroughTheStoreWithoutCaching) {
    Tests::ScopedDataDir data;
    // Each value differs from the default checked in the test above, so a setter that wrote
    // nothing would be noticed.
    CoreAppSettings::SetLaunchCount(7);
    CoreAppSettings::SetUserRated(true);
    CoreAppSettings::SetIsGuideShown(true);
    CoreAppSettings::SetThemeOptionIndex(1);
    CoreAppSettings::SetLastSeenVersion("1.0.0.0");
    CoreAppSettings::SetDontShowSameAppearanceWarning(true);
    Platform::Preferences::SetBool("QWAdvertShown", true);

    EXPECT_EQ(CoreAppSettings::LaunchCount(), 7);
    EXPECT_TRUE(CoreAppSettings::UserRated());
    EXPECT_TRUE(CoreAppSettings::IsGuideShown());
    EXPECT_EQ(CoreAppSettings::ThemeOptionIndex(), 1);
    EXPECT_EQ(CoreAppSettings::LastSeenVersion(), "1.0.0.0");
    EXPECT_TRUE(CoreAppSettings::DontShowSameAppearanceWarning());
    // The comparison is with an optional, so a missing key fails just as a stored false would.
    EXPECT_EQ(Platform::Preferences::GetBool("QWAdvertShown"), true);
    // A direct write through the store is what the typed accessor reads next.
    Platform::Preferences::SetInt32("LaunchCount", 9);
    EXPECT_EQ(CoreAppSettings::LaunchCount(), 9);
    // Shows that the writes reached a file inside the scoped directory.
    EXPECT_TRUE(std::filesystem::exists(data.Dir().Path() / "LocalSettings.ini"));
}

TEST(ResourcesTest, EveryResourceKeyHasATextAndUnknownKeysAreEmpty) {
    namespace C = Shared::Constants;
    for (const char* key :
         {C::WARNING_TEXT, C::OK_TEXT, C::CANCEL_TEXT, C::YES_TEXT, C::NOTICE_TEXT, C::SUCCESS_TEXT, C::HEY_THERE_TEXT,
          C::SURE_TEXT, C::RECHECK_FILES_TEXT, C::DATA_LOST_TEXT, C::DATA_WILL_BE_LOST_TEXT,
          C::EXCLUDED_FOLDER_ADDED_TEXT, C::BACKUP_DONE_TEXT, C::DELETION_DONE_TEXT, C::ALREADY_RATED_TEXT,
          C::HIGH_FIVE_TEXT, C::LOG_GENERATED_TEXT, C::SETTINGS_BACKEDUP_SUCCESSFULLY,
          C::SETTINGS_RESTORED_SUCCESSFULLY, C::SELECT_FILES_TEXT, C::UNEXPECTED_ERROR_TITLE_TEXT,
          C::UNEXPECTED_ERROR_DESCRIPTION_TEXT, C::QWADVERT_TEXT, C::QWADVERT_DESC_TEXT, C::DONT_REMIND_TEXT,
          C::SAME_APPEARANCE_WARNING_DESC_TEXT, C::UPDATE_FOUND_TITLE_TEXT, C::UPDATE_FOUND_DESC_TEXT,
          C::NO_UPDATES_FOUND_TITLE_TEXT, C::NO_UPDATES_FOUND_DESC_TEXT, C::UPDATE_CHECK_FAILED_TITLE_TEXT,
          C::UPDATE_CHECK_FAILED_DESC_TEXT, C::DUPLICATES_FOUND_TEXT, C::FILES_TEXT, C::CAN_BE_DELETED_TEXT,
          C::SET_TEXT, C::EMPTY_FOLDERS_DETECTED_TEXT, C::DROP_HERE_TEXT, C::RECYCLE_BIN_TEXT, C::PERMANENT_TEXT,
          C::AUTO_TEXT, C::MANUAL_TEXT, C::LIGHT_THEME_TEXT, C::DARK_THEME_TEXT, C::SAME_CONTENT_TEXT,
          C::SAME_NAME_TEXT, C::SAME_SIZE_TEXT, C::SAME_NAME_SIZE_TEXT, C::SAME_APPEARANCE_TEXT,
          C::EXCLUDE_NONE_TEXT, C::EXCLUDE_TINY_TEXT, C::EXCLUDE_SMALL_TEXT, C::EXCLUDE_MEDIUM_TEXT,
          C::EXCLUDE_LARGE_TEXT, C::INVALID_FORMAT_ENTERED}) {
        // An unknown key yields an empty string rather than an error, so emptiness is the sign of
        // a missing text. EXPECT lets the loop go on and name every such key in one run.
        EXPECT_FALSE(Platform::Resources::GetString(key).empty()) << key;
    }
    EXPECT_EQ(Platform::Resources::GetString("NoSuchKey"), "");
}
