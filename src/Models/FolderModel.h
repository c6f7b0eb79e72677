#pragma once
#include "Platform/Mvvm/RelayCommand.h"
#include "Platform/Storage/StorageFolder.h"

#include <memory>
#include <string>

namespace Velmora::Models {

// One folder chosen for a scan (also an entry of the excluded-folder list).
class FolderModel {
public:
    std::string FolderPath;
    std::string FolderName;
    std::string FolderToken;
    std::shared_ptr<Platform::ICommand> RemoveFolderCommand;
    std::shared_ptr<Platform::ICommand> ViewFolderCommand;
    std::shared_ptr<Platform::Storage::StorageFolder> Folder;
    bool Exclude = false;
    // Include subfolders in the scan.
    bool IsDeepScanEnabled = true;

    std::string ToString() const { return FolderPath; }
};

} // namespace Velmora::Models
