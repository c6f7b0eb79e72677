#pragma once
#include "Platform/Async/Task.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Velmora::Platform {

// What the file open picker offers: the extensions (with their dot) it lists.
struct FileOpenPickerOptions {
    std::vector<std::string> FileTypeFilter;
    // The dialog's title; a general one when empty.
    std::string Title;
};

// What the file save picker proposes.
struct FileSavePickerOptions {
    std::string DefaultFileExtension;
    std::string SuggestedFileName;
    // (name of the file type, its extensions)
    std::vector<std::pair<std::string, std::vector<std::string>>> FileTypeChoices;
    std::string Title;
};

enum class PickerLocation { Default, DocumentsLibrary };

struct FolderPickerOptions {
    PickerLocation SuggestedStartLocation = PickerLocation::Default;
    std::vector<std::string> FileTypeFilter;
    std::string Title;
};

// Shows the file and folder pickers; each completes with the chosen path, or none when the
// user cancels.
class IPickerHost {
public:
    virtual ~IPickerHost() = default;
    virtual Task<std::optional<std::string>> PickSingleFileAsync(const FileOpenPickerOptions& options) = 0;
    virtual Task<std::optional<std::string>> PickSaveFileAsync(const FileSavePickerOptions& options) = 0;
    virtual Task<std::optional<std::string>> PickSingleFolderAsync(const FolderPickerOptions& options) = 0;
};

} // namespace Velmora::Platform
