#pragma once
#include "Platform/Mvvm/ObservableObject.h"
#include "Models/SharedText.h"
#include "Platform/Mvvm/RelayCommand.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace Velmora::Models {

// One row of the duplicate result list: a numbered header row (IsDuplicateSetCompleted true,
// DuplicateSetCount from 1) or a file row (false, 0). Only FileChecked notifies.
class FileContentModelToDisplay : public Platform::ObservableObject {
public:
    std::uint64_t FileSize = 0;
    // Shared by the rows that carry the same text (one key per chosen folder).
    SharedText AccessKey;
    std::optional<std::string> Name;
    SharedText CreatedDate;
    std::optional<std::string> Path;
    bool IsDuplicateSetCompleted = false;

private:
    bool fileChecked_ = false; // beside the flag above: a list holds one row per file, so each byte counts

public:
    std::int32_t DuplicateSetCount = 0;
    std::shared_ptr<Platform::ICommand> ViewFileCommand;
    std::shared_ptr<Platform::ICommand> ViewFolderCommand;

    bool FileChecked() const { return fileChecked_; }
    void SetFileChecked(bool value) { SetProperty(fileChecked_, value, "FileChecked"); }

    // The file's path; none on a header row.
    std::optional<std::string> ToString() const { return Path; }
};

} // namespace Velmora::Models
