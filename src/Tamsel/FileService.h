#pragma once
#include "Platform/Async/FireAndForget.h"
#include "Platform/Async/Task.h"

#include <optional>
#include <string>

namespace Velmora::Tamsel {

// File pickers, launching a file, and the short size text.
class FileService {
public:
    // The picked file's path, or none when the user cancels. filetype: an extension with its dot.
    static Platform::Task<std::optional<std::string>> GetSingleFileAsync(std::string filetype);
    // The chosen file's path, or none. Nothing is written here.
    static Platform::Task<std::optional<std::string>> SelectFileToSave(std::string ftype, std::string fname,
                                                                       std::string fsignature);
    // Opens the file with its default application; the outcome is not observable.
    static Platform::FireAndForget LaunchFile(std::string tfile);
    // "<value> <unit>" with B, KB, MB or GB, in the current culture's number format.
    static std::string GetFileSizeInFormatForJQApp(float inputvalue);
};

} // namespace Velmora::Tamsel
