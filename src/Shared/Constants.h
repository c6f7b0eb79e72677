/*
 * Gathers the fixed strings and limits that the rest of the program refers to by name: text
 * identifiers, file query filters, command parameters, file names and storage values. The text
 * entries hold short identifiers rather than wording to show, so their values must match the place
 * where they are looked up. Constants are inline, giving the whole program one object for each,
 * while the deployment settings at the end are functions answered at run time. Values are plain
 * character pointers, so compare them by content, as == between two pointers compares addresses.
 */
#pragma once
#include <cstdint>
#include <string>

namespace Velmora::Shared::Constants {

// Common dialog texts
inline constexpr const char* WARNING_TEXT = "WarningText";
inline constexpr const char* OK_TEXT = "OkText";
inline constexpr const char* CANCEL_TEXT = "CancelText";
inline constexpr const char* YES_TEXT = "YesText";
inline constexpr const char* NOTICE_TEXT = "NoticeText";
inline constexpr const char* SUCCESS_TEXT = "SuccessText";
inline constexpr const char* HEY_THERE_TEXT = "HeyText";
inline constexpr const char* SURE_TEXT = "SureText";

// Dialog contents
inline constexpr const char* RECHECK_FILES_TEXT = "RecheckFilesText";
inline constexpr const char* DATA_LOST_TEXT = "DataLostText";
// The value does not follow the constant's name. Its spelling is part of the identifier, so
// changing it here alone would break the match with a text stored under it.
inline constexpr const char* DATA_WILL_BE_LOST_TEXT = "DataLooseText";
inline constexpr const char* EXCLUDED_FOLDER_ADDED_TEXT = "ExcludedFolderAdded";
inline constexpr const char* BACKUP_DONE_TEXT = "BackupDoneText";
inline constexpr const char* DELETION_DONE_TEXT = "DeletionDoneText";
inline constexpr const char* ALREADY_RATED_TEXT = "RatedText";
inline constexpr const char* HIGH_FIVE_TEXT = "HighFiveText";
inline constexpr const char* LOG_GENERATED_TEXT = "LogGeneratedText";
// This name and the next lack the _TEXT ending, but their values are text identifiers like the
// others.
inline constexpr const char* SETTINGS_BACKEDUP_SUCCESSFULLY = "BackedUpSettingsText";
inline constexpr const char* SETTINGS_RESTORED_SUCCESSFULLY = "RestoredSettingsText";
inline constexpr const char* SELECT_FILES_TEXT = "SelectFileText";
inline constexpr const char* UNEXPECTED_ERROR_TITLE_TEXT = "UnexpectedErrorText";
// The value is ReinstallText, not a form of the constant's name, so search for both when tracing
// where this text is used.
inline constexpr const char* UNEXPECTED_ERROR_DESCRIPTION_TEXT = "ReinstallText";
inline constexpr const char* QWADVERT_TEXT = "QWAdvertTitleText";
inline constexpr const char* QWADVERT_DESC_TEXT = "QWAdvertDescText";
inline constexpr const char* DONT_REMIND_TEXT = "DontRemindText";
inline constexpr const char* SAME_APPEARANCE_WARNING_DESC_TEXT = "SameAppearanceWarningText";

// Update check on the about page
inline constexpr const char* UPDATE_FOUND_TITLE_TEXT = "UpdateFoundTitleText";
// Each outcome of the update check has a title and a description of its own; take both from the
// same outcome.
inline constexpr const char* UPDATE_FOUND_DESC_TEXT = "UpdateFoundDescText";
inline constexpr const char* NO_UPDATES_FOUND_TITLE_TEXT = "NoUpdatesFoundTitleText";
inline constexpr const char* NO_UPDATES_FOUND_DESC_TEXT = "NoUpdatesFoundDescText";
inline constexpr const char* UPDATE_CHECK_FAILED_TITLE_TEXT = "UpdateCheckFailedTitleText";
inline constexpr const char* UPDATE_CHECK_FAILED_DESC_TEXT = "UpdateCheckFailedDescText";

// Result and page texts
inline constexpr const char* DUPLICATES_FOUND_TEXT = "DuplicatesFoundText";
inline constexpr const char* FILES_TEXT = "FilesText";
inline constexpr const char* CAN_BE_DELETED_TEXT = "CanBeDeletedText";
inline constexpr const char* SET_TEXT = "SetText";
// The identifier is shortened to Emp, unlike the later EmptyFoldersFoundText, so it cannot be
// derived from the constant's name.
inline constexpr const char* EMPTY_FOLDERS_DETECTED_TEXT = "EmpFoldersDetectedText";
inline constexpr const char* DROP_HERE_TEXT = "DropHereText";

// Settings option texts
inline constexpr const char* RECYCLE_BIN_TEXT = "RecycleBinText";
inline constexpr const char* PERMANENT_TEXT = "PermanentText";
inline constexpr const char* AUTO_TEXT = "AutoText";
inline constexpr const char* MANUAL_TEXT = "ManualText";
// The two theme identifiers end without Text, unlike their neighbours; adding the ending would
// make them different identifiers.
inline constexpr const char* LIGHT_THEME_TEXT = "LightTheme";
inline constexpr const char* DARK_THEME_TEXT = "DarkTheme";
inline constexpr const char* SAME_CONTENT_TEXT = "SameContentText";
inline constexpr const char* SAME_NAME_TEXT = "SameNameText";
inline constexpr const char* SAME_SIZE_TEXT = "SameSizeText";
inline constexpr const char* SAME_NAME_SIZE_TEXT = "SameNameSizeText";
inline constexpr const char* SAME_APPEARANCE_TEXT = "SameAppearanceText";
inline constexpr const char* EXCLUDE_NONE_TEXT = "ExcludeNoneText";
// The exclusion texts correspond by name to the size filters further down. Nothing in the code
// ties a text to its filter, so a changed limit there may call for a changed wording here.
inline constexpr const char* EXCLUDE_TINY_TEXT = "ExcludeTinyText";
inline constexpr const char* EXCLUDE_SMALL_TEXT = "ExcludeSmallText";
inline constexpr const char* EXCLUDE_MEDIUM_TEXT = "ExcludeMediumText";
inline constexpr const char* EXCLUDE_LARGE_TEXT = "ExcludeLargeText";
inline constexpr const char* INVALID_FORMAT_ENTERED = "InvalidFormatEnteredText";
// The custom extension dialog and the settings restore failure
inline constexpr const char* ADD_EXTENSIONS_TITLE_TEXT = "AddExtensionsTitleText";
inline constexpr const char* ADD_EXTENSIONS_DESC_TEXT = "AddExtensionsDescText";
inline constexpr const char* ADD_TEXT = "AddText";
inline constexpr const char* SETTINGS_RESTORE_FAILED_TEXT = "SettingsRestoreFailedText";
// Picker titles, the settings backup failure and the result counts
inline constexpr const char* PICK_FOLDER_TO_SCAN_TEXT = "PickFolderToScanText";
inline constexpr const char* PICK_FOLDER_TO_EXCLUDE_TEXT = "PickFolderToExcludeText";
inline constexpr const char* PICK_BACKUP_FOLDER_TEXT = "PickBackupFolderText";
inline constexpr const char* PICK_LOG_FOLDER_TEXT = "PickLogFolderText";
inline constexpr const char* SAVE_RESULTS_TEXT = "SaveResultsText";
inline constexpr const char* LOAD_RESULTS_TEXT = "LoadResultsText";
inline constexpr const char* BACKUP_SETTINGS_TEXT = "BackupSettingsText";
inline constexpr const char* RESTORE_SETTINGS_TEXT = "RestoreSettingsText";
inline constexpr const char* SETTINGS_BACKUP_FAILED_TEXT = "SettingsBackupFailedText";
inline constexpr const char* NO_DUPLICATES_FOUND_TEXT = "NoDuplicatesFoundText";
// None, one and several duplicate sets have separate identifiers, so the singular can be worded
// properly instead of being built from a number and a plural.
inline constexpr const char* ONE_DUPLICATE_SET_FOUND_TEXT = "OneDuplicateSetFoundText";
inline constexpr const char* DUPLICATE_SETS_FOUND_TEXT = "DuplicateSetsFoundText";
inline constexpr const char* ONE_EMPTY_FOLDER_FOUND_TEXT = "OneEmptyFolderFoundText";
inline constexpr const char* EMPTY_FOLDERS_FOUND_TEXT = "EmptyFoldersFoundText";
inline constexpr const char* REMIND_NEXT_TIME_TEXT = "RemindNextTimeText";
inline constexpr const char* SCAN_REFUSED_TITLE_TEXT = "ScanRefusedTitleText";
inline constexpr const char* SCAN_REFUSED_TEXT = "ScanRefusedText";

// Size filters of file queries
inline constexpr const char* INCLUDE_ALL_FILES_FILTER = "System.Size:>0";
// Even this widest of the exclusion filters has a lower bound: a file of 8192 bytes (8 KiB) does
// not match, one of 8193 does.
inline constexpr const char* EXCLUDE_NONE_FILES_FILTER = "System.Size:>8192";
// 1048576 bytes is 1 MiB, and the comparison is strict, so a file of exactly 1 MiB is left out
// too.
inline constexpr const char* EXCLUDE_TINY_FILES_FILTER = "System.Size:>1048576";
// Leaves out 1 MiB up to 50 MiB (50 * 1048576 = 52428800), both ends included. Files below 1 MiB
// still match, as the filter cuts out a band instead of setting a minimum.
inline constexpr const char* EXCLUDE_SMALL_FILES_FILTER = "NOT (System.Size:>=1048576 AND System.Size:<=52428800)";
// The band starts at the 52428800 bytes where the previous one ends, so a file of exactly that
// size is left out by either filter. The upper end is a decimal 250000000 bytes, about 238.4 MiB,
// not 250 MiB.
inline constexpr const char* EXCLUDE_MEDIUM_FILES_FILTER = "NOT (System.Size:>=52428800 AND System.Size:<=250000000)";
// Shares its bound with the medium band: a file of exactly 250000000 bytes is left out by both,
// one of 249999999 only by the medium filter.
inline constexpr const char* EXCLUDE_LARGE_FILES_FILTER = "NOT System.Size:>=250000000";

// Sort keys, the parameter of the sort command
inline constexpr const char* SORTBYNAME = "ByName";
// A descending key is the ascending one plus Desc, so a test by prefix would confuse the two;
// compare the whole string.
inline constexpr const char* SORTBYNAMEDESCENDING = "ByNameDesc";
inline constexpr const char* SORTBYNAMELENGTH = "ByNameLength";
inline constexpr const char* SORTBYNAMELENGTHDESCENDING = "ByNameLengthDesc";
inline constexpr const char* SORTBYSIZE = "BySize";
inline constexpr const char* SORTBYSIZEDESCENDING = "BySizeDesc";
inline constexpr const char* SORTBYPATH = "ByPath";
inline constexpr const char* SORTBYPATHDESCENDING = "ByPathDesc";
// The date keys state their direction as old or new first and do not use the Desc ending.
inline constexpr const char* SORTBYCREATED_DATE_OLD_FIRST = "ByCreatedDateOldFirst";
inline constexpr const char* SORTBYCREATED_DATE_NEW_FIRST = "ByCreatedDateNewFirst";

// Selection keys, the parameter of the selection command
inline constexpr const char* SELECT_ALL = "selectAll";
// Selection keys begin with a small letter, unlike the sort keys, which matters to a
// case-sensitive comparison.
inline constexpr const char* SELECT_DUPES = "selectDupes";
inline constexpr const char* UNSELECT_ALL = "unselectAll";

// Deletion safety, opening, stale results and the store
inline constexpr const char* DELETE_TO_TRASH_CONFIRM_TEXT = "DeleteToTrashConfirmText";
// Moving to the trash and deleting for good have separate confirmations, so the text must be
// picked by the deletion mode in force.
inline constexpr const char* DELETE_PERMANENTLY_CONFIRM_TEXT = "DeletePermanentlyConfirmText";
inline constexpr const char* WHOLE_SETS_CHECKED_TEXT = "WholeSetsCheckedText";
inline constexpr const char* FILES_DELETED_COUNT_TEXT = "FilesDeletedCountText";
inline constexpr const char* NO_OTHER_COPY_LEFT_TEXT = "NoOtherCopyLeftText";
inline constexpr const char* FILE_CHANGED_SINCE_LIST_TEXT = "FileChangedSinceListText";
inline constexpr const char* CANNOT_OPEN_TITLE_TEXT = "CannotOpenTitleText";
inline constexpr const char* NO_PROGRAM_FOR_FILE_TEXT = "NoProgramForFileText";
inline constexpr const char* NO_PROGRAM_FOR_FOLDER_TEXT = "NoProgramForFolderText";
inline constexpr const char* STALE_RESULTS_TITLE_TEXT = "StaleResultsTitleText";
inline constexpr const char* STALE_RESULTS_TEXT = "StaleResultsText";
inline constexpr const char* STORE_DAMAGED_TITLE_TEXT = "StoreDamagedTitleText";
inline constexpr const char* STORE_DAMAGED_TEXT = "StoreDamagedText";
inline constexpr const char* STORE_MOVE_ASIDE_TEXT = "StoreMoveAsideText";
inline constexpr const char* STORE_QUIT_TEXT = "StoreQuitText";
inline constexpr const char* STORE_FOLDER_NOT_WRITABLE_TEXT = "StoreFolderNotWritableText";
inline constexpr const char* ALREADY_RUNNING_TITLE_TEXT = "AlreadyRunningTitleText";
inline constexpr const char* ALREADY_RUNNING_TEXT = "AlreadyRunningText";
inline constexpr const char* STORE_FAILED_TITLE_TEXT = "StoreFailedTitleText";
inline constexpr const char* STORE_FAILED_TEXT = "StoreFailedText";
inline constexpr const char* STORE_NO_SPACE_TEXT = "StoreNoSpaceText";
inline constexpr const char* STORE_LOCKED_TEXT = "StoreLockedText";

// Files
inline constexpr const char* DUPLICATES_RESULTS_FILE_EXTENSION = ".JQFR";
// The same letters as the extension but without the dot; change the two together.
inline constexpr const char* DUPLICATES_RESULTS_FILE_FORMAT = "JQFR";
// Has no extension: joined with the one above it gives scanData.JQFR.
inline constexpr const char* DUPLICATES_RESULTS_FILE_NAME = "scanData";
inline constexpr const char* SETTINGS_FILE_EXTENSION = ".JQP";
// Again the extension without its dot, to be kept in step with it.
inline constexpr const char* SETTINGS_FILE_FORMAT = "JQP";
inline constexpr const char* SETTINGS_FILE_NAME = "JQPSettings";
// The packaged change log (compiled into the program under this resource path).
inline constexpr const char* CHANGE_LOG_URI = "ms-appx:///strings/NewVersionFeatures.xml";

// Logging
inline constexpr const char* LOG_FILE_NAME = "JQLog.txt";
// The date is written day first with a 24-hour clock, so sorting log lines as text does not put
// them in time order across months. The names in braces are placeholders to be filled for each
// entry, not literal text.
inline constexpr const char* LOG_FORMAT = "{Timestamp:dd-MM-yyyy HH:mm:ss} [{Level}] {Message}{NewLine}{Exception}";
inline constexpr const char* LOG_START_KEY = "***Logging Started***";
// 1073741824 is 2 to the power 30, or 1 GiB when counted in bytes. It fits the unsigned 32-bit
// type, but four times this value would wrap to 0, so widen it before multiplying.
inline constexpr std::uint32_t FILE_SIZE_LIMIT = 1073741824u;

// Storage values
inline constexpr const char* CLEAN_FILE_CONTENTS_COMMAND = "DELETE FROM FileContentModels";
// Two attribute names in one string, so a comparison as text depends on their order and on the
// comma and space between them.
inline constexpr const char* CLOUD_ATTRIBUTE = "Archive, LocallyIncomplete";

// Deployment settings: read from configuration, never written into the code.
std::string CRASH_ANALYTICS_KEY();
// Returns a string by value: keep the string itself, since a character pointer taken from the
// temporary result dangles once the statement ends.
std::string APP_REVIEW_LINK();
std::string JQ_TUTORIAL_LINK();
std::string SIMILAR_SCAN_KB_LINK();
std::string WEBSITE_LINK();
std::string ANDROID_VERSION_LINK();
std::string QW_STORE_LINK();

} // namespace Velmora::Shared::Constants
