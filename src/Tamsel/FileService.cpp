/*
 * Shows the open and save pickers, opens a file through the launcher, and turns a byte count into
 * short text. Both pickers fill an options object, await the current picker and treat an empty
 * result as a cancel. The open path then looks the file up in storage, while the save path wraps
 * the bare path because the file may not exist. The size text is rounded first and formatted
 * second.
 */
#include "Tamsel/FileService.h"

#include "Platform/Culture.h"
#include "Platform/Launcher.h"
#include "Platform/Pickers.h"

#include <charconv>
#include <cmath>

namespace Velmora::Tamsel {

using Platform::Task;

using Platform::Storage::StorageFile;

Task<FileService::StorageFilePtr> FileService::GetSingleFileAsync(std::string filetype, std::string title) {
    Platform::FileOpenPickerOptions options;
    options.FileTypeFilter.push_back(filetype);
    options.Title = std::move(title);
    const auto picked = co_await Platform::Pickers::Current()->PickSingleFileAsync(options);
    if (!picked) co_return nullptr;
    co_return co_await StorageFile::GetFileFromPathAsync(*picked);
}

Task<FileService::StorageFilePtr> FileService::SelectFileToSave(std::string ftype, std::string fname,
                                                               std::string fsignature, std::string title) {
    Platform::FileSavePickerOptions options;
    options.DefaultFileExtension = ftype;
    options.SuggestedFileName = fname;
    options.Title = std::move(title);
    std::vector<std::string> extensions;
    extensions.push_back(ftype);
    options.FileTypeChoices.emplace_back(fsignature, std::move(extensions));
    const auto picked = co_await Platform::Pickers::Current()->PickSaveFileAsync(options);
    if (!picked) co_return nullptr;
    // The file the save will write; the writer creates or replaces it as a whole.
    co_return std::make_shared<StorageFile>(*picked, Platform::Storage::ItemStatus{});
}

// The pointer is dereferenced at once, so a null from a cancelled picker has to be filtered out
// before this call.
Platform::FireAndForget FileService::LaunchFile(StorageFilePtr tfile) {
    co_await Platform::Launcher::LaunchFileAsync(tfile->Path());
}

namespace {

// Rounds to the given decimals, the midpoint going to the even neighbour.
double RoundToEven(double value, int decimals) {
    // nearbyint follows the current rounding mode, by default half to even: 2.5 gives 2 and 3.5
    // gives 4.
    if (decimals == 0) return std::nearbyint(value);
    const double scale = std::pow(10.0, decimals);
    const double scaled = value * scale;
    if (std::fabs(scaled) >= 1e16) return value; // no fraction left to round
    return std::nearbyint(scaled) / scale;
}

// The general number format: shortest exact digits, no group separators, no trailing
// zeros, the culture's decimal separator; exponent form from 1E+15 on.
std::string FormatGeneral(double value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "\u221E" : "-\u221E";
    if (value == 0) value = 0; // no "-0"
    char buffer[64];
    // Callers pass values rounded to at most two decimals, so the fixed form below 1e15 stays
    // short enough for the buffer.
    const bool scientific = std::fabs(value) >= 1e15;
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value,
                                scientific ? std::chars_format::scientific : std::chars_format::fixed);
    std::string text(buffer, result.ptr);
    const auto separator = Platform::Culture::DecimalSeparator();
    std::string out;
    for (char c : text) {
        if (c == '.') out += separator;
        else if (c == 'e') out += 'E';
        else out += c;
    }
    return out;
}

} // namespace

std::string FileService::GetFileSizeInFormatForJQApp(float inputvalue) {
    double value;
    const char* unit;
    const float x = inputvalue;
    // The unit is chosen before rounding, so 1048575 bytes become 1023.999 and then "1024 KB", not
    // "1 MB". KB values are whole numbers: 1536 gives 1.5 and then "2 KB". MB and GB keep up to
    // two decimals, so 1572864 gives "1.5 MB".
    if (x >= 1024.0f && x < 1048576.0f) {
        value = RoundToEven(static_cast<double>(x * (1.0f / 1024.0f)), 0);
        unit = "KB";
    } else if (x >= 1048576.0f && x < 1073741824.0f) {
        value = RoundToEven(static_cast<double>(x * (1.0f / 1048576.0f)), 2);
        unit = "MB";
    } else if (x >= 1073741824.0f) {
        value = RoundToEven(static_cast<double>(x * (1.0f / 1073741824.0f)), 2);
        unit = "GB";
    } else {
        // Negative values and NaN also end up here, since they fail the three range tests.
        value = RoundToEven(static_cast<double>(x), 2);
        unit = "B";
    }
    return FormatGeneral(value) + " " + unit;
}

} // namespace Velmora::Tamsel
