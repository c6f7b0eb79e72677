#pragma once
#include "Platform/Mvvm/RelayCommand.h"

#include <memory>
#include <string>

namespace Velmora::Models {

// One entry of the select-by-folder menu; its command is invoked with FolderPath.
class MenuFlyoutItemModel {
public:
    std::string FolderPath;
    std::string FolderName;
    std::shared_ptr<Platform::ICommand> SortByFolderCommand;
};

} // namespace Velmora::Models
