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
    // The picked file, or null when the user cancels. filetype: an extension with its dot;
    // title: the dialog's title (a general one when empty).
    static Platform::Task<StorageFilePtr> GetSingleFileAsync(std::string filetype, std::string title = {});
    // The chosen file, or null. Nothing is created or written here: the file may not exist
    // yet, and creating it is part of the save, whose failure its caller reports.
    static Platform::Task<StorageFilePtr> SelectFileToSave(std::string ftype, std::string fname,
                                                           std::string fsignature, std::string title = {});
    // Opens the file with its default application; the outcome is not observable.
    static Platform::FireAndForget LaunchFile(StorageFilePtr tfile);
    // "<value> <unit>" with B, KB, MB or GB, in the current culture's number format.
    static std::string GetFileSizeInFormatForJQApp(float inputvalue);
};

} // namespace Velmora::Tamsel
