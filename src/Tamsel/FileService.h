#pragma once
#include "Platform/Async/FireAndForget.h"
#include "Platform/Async/Task.h"

#include "Platform/Storage/StorageFile.h"

#include <memory>
#include <string>

namespace Velmora::Tamsel {

// File pickers, launching a file, and the short size text.
class FileService {
public:
    using StorageFilePtr = std::shared_ptr<Platform::Storage::StorageFile>;
    // The picked file, or null when the user cancels. filetype: an extension with its dot.
    static Platform::Task<StorageFilePtr> GetSingleFileAsync(std::string filetype);
    // The chosen file, or null. A new name is created as an empty file (an existing file
    // is left as it is); nothing is written here.
    static Platform::Task<StorageFilePtr> SelectFileToSave(std::string ftype, std::string fname,
                                                           std::string fsignature);
    // Opens the file with its default application; the outcome is not observable.
    static Platform::FireAndForget LaunchFile(StorageFilePtr tfile);
    // "<value> <unit>" with B, KB, MB or GB, in the current culture's number format.
    static std::string GetFileSizeInFormatForJQApp(float inputvalue);
};

} // namespace Velmora::Tamsel
