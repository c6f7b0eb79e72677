#include "Platform/Storage/FileIO.h"

#include "Platform/Async/Awaitables.h"
#include "Platform/Storage/StorageErrors.h"
#include "Platform/Storage/StorageFile.h"
#include "Platform/Storage/StorageInternal.h"

#include "Platform/Storage/ByteOrderMark.h"
#include "Platform/Storage/FileReplacement.h"
#include "Platform/Storage/RegularFile.h"

#include <string_view>

namespace Velmora::Platform::Storage {

namespace {

std::vector<std::uint8_t> ReadAll(const std::string& path) {
    std::vector<std::uint8_t> bytes;
    RegularFile::ReadChunks(path, [&](std::string_view chunk) {
        bytes.insert(bytes.end(), chunk.begin(), chunk.end());
        return true;
    });
    return bytes;
}

} // namespace

Task<std::string> FileIO::ReadTextAsync(std::shared_ptr<StorageFile> file) {
    if (!file) throw std::invalid_argument("No file was given to read.");
    std::string path = file->Path();
    // A named awaiter: a temporary lambda inside co_await is destroyed twice by GCC 12.
    auto work = RunOnWorker([path] { return ReadAll(path); });
    auto bytes = co_await work;
    co_return ByteOrderMark::Decode(std::string(bytes.begin(), bytes.end()));
}

Task<void> FileIO::WriteTextAsync(std::shared_ptr<StorageFile> file, std::string text) {
    if (!file) throw std::invalid_argument("No file was given to write.");
    std::string path = file->Path();
    // A named awaiter: a temporary lambda inside co_await is destroyed twice by GCC 12.
    auto work = RunOnWorker([path, text = std::move(text)] {
        FileReplacement::ReplaceContent(path, text);
    });
    co_await work;
}

Task<std::vector<std::uint8_t>> FileIO::ReadBufferAsync(std::shared_ptr<StorageFile> file) {
    if (!file) throw std::invalid_argument("No file was given to read.");
    std::string path = file->Path();
    // A named awaiter: a temporary lambda inside co_await is destroyed twice by GCC 12.
    auto work = RunOnWorker([path] { return ReadAll(path); });
    co_return co_await work;
}

Task<void> FileIO::WriteBytesAsync(std::shared_ptr<StorageFile> file, std::vector<std::uint8_t> bytes) {
    if (!file) throw std::invalid_argument("No file was given to write.");
    std::string path = file->Path();
    // A named awaiter: a temporary lambda inside co_await is destroyed twice by GCC 12.
    auto work = RunOnWorker([path, bytes = std::move(bytes)] { FileReplacement::ReplaceContent(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    });
    co_await work;
}

} // namespace Velmora::Platform::Storage
