#pragma once
#include "Platform/Mvvm/RelayCommand.h"
#include "Platform/Storage/StorageFolder.h"

#include <memory>
#include <string>

namespace Velmora::Models {

// One folder chosen for a scan (also an entry of the excluded-folder list).
class FolderModel {
public:
    FolderModel() = default;

    std::string FolderPath;
    std::string FolderName;
    std::string FolderToken;
    std::shared_ptr<Platform::ICommand> RemoveFolderCommand;
    std::shared_ptr<Platform::ICommand> ViewFolderCommand;
    std::shared_ptr<Platform::Storage::StorageFolder> Folder;
    bool Exclude = false;
    bool IsDeepScanEnabled = true;

    std::string ToString() const { return FolderPath; }
};

} // namespace Velmora::Models
