#pragma once
#include "Platform/Mvvm/ObservableObject.h"
#include "Platform/Mvvm/RelayCommand.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace Velmora::Models {

// One row of the empty-folder result list: a header row when FolderSerialCount is above 0,
// a checkable folder row otherwise. None of its values notifies.
class FolderContentModelToDisplay : public Platform::ObservableObject {
public:
    std::optional<std::string> AccessKey;
    std::optional<std::string> Name;
    std::optional<std::string> CreatedDate;
    std::optional<std::string> Path;
    bool IsChecked = false;
    std::int32_t FolderSerialCount = 0;
    std::shared_ptr<Platform::ICommand> ViewFolderCommand;

    std::optional<std::string> ToString() const { return Path; }
};

} // namespace Velmora::Models
