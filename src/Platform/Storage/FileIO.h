#pragma once
#include "Platform/Async/Task.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Velmora::Platform::Storage {

class StorageFile;

// Whole-file reads and writes.
class FileIO {
public:
    // The text as UTF-8: a UTF-8 byte-order mark is dropped, UTF-16 (LE or BE, by its mark)
    // is converted; without a mark the bytes are taken as UTF-8.
    static Task<std::string> ReadTextAsync(std::shared_ptr<StorageFile> file);
    // Replaces the content with the UTF-8 text (no mark). The text goes to a temporary
    // file beside the target that is then renamed over it, so a failed write leaves the
    // old content whole.
    static Task<void> WriteTextAsync(std::shared_ptr<StorageFile> file, std::string text);
    static Task<std::vector<std::uint8_t>> ReadBufferAsync(std::shared_ptr<StorageFile> file);
    // Same replacement rule as WriteTextAsync.
    static Task<void> WriteBytesAsync(std::shared_ptr<StorageFile> file, std::vector<std::uint8_t> bytes);
};

} // namespace Velmora::Platform::Storage
