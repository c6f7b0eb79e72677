/*
 * Holds the user's choices as one plain value. The database keeps the enumerators' numbers, so
 * existing numbers must not change and a new choice takes an unused one. Each field starts at its
 * enumerator 0, which agrees with a settings row created with every field 0.
 */
#pragma once
#include <cstdint>

namespace Velmora::DataModel::Model {

// The one settings row. Every field but the key is an enumeration stored by its number.
struct SettingsModel {
    enum class DeletionMode : std::int32_t { RecycleBin = 0, Permanent = 1 };
    // Enable is 0 and Disable is 1, the reverse of a bool: a cast to bool gives true for Disable.
    enum class DuplicatesAutoSelection : std::int32_t { Enable = 0, Disable = 1 };
    enum class FolderSelection : std::int32_t { SingleFolder = 0, MultipleFolder = 1 };
    // All is not the highest number: Custom (6) and LocalLibrary (7) come after it, so a range
    // test up to All leaves them out.
    enum class ScanType : std::int32_t { Image = 0, Audio = 1, Video = 2, Doc = 3, Archive = 4, All = 5, Custom = 6, LocalLibrary = 7 };
    enum class ScanAlgorithm : std::int32_t { SameContent = 0, SameName = 1, SameSize = 2, SameNameSize = 3, SameAppearance = 4 };
    enum class DeletionPrompt : std::int32_t { Enable = 0, Disable = 1 };
    enum class SortMethod : std::int32_t { Name = 0, Size = 1 };
    enum class ExcludeFileSize : std::int32_t { None = 0, Tiny = 1, Small = 2, Medium = 3, Large = 4 };
    enum class ThemeSelected : std::int32_t { Light = 0, Dark = 1 };

    std::int32_t ID = 0;
    DeletionMode Deletion = DeletionMode::RecycleBin;
    DuplicatesAutoSelection DuplicatesSelection = DuplicatesAutoSelection::Enable;
    FolderSelection FolderSelectionMode = FolderSelection::SingleFolder;
    ScanType ScanServiceType = ScanType::Image;
    ScanAlgorithm ScanAlgorithmType = ScanAlgorithm::SameContent;
    DeletionPrompt DeletionPromptMode = DeletionPrompt::Enable;
    SortMethod SortMethodType = SortMethod::Name;
    ExcludeFileSize ExcludeFileSizeFilter = ExcludeFileSize::None;
    ThemeSelected JQTheme = ThemeSelected::Light;
};

} // namespace Velmora::DataModel::Model
