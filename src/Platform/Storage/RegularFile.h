#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace Velmora::Platform::Storage {

// Blocking whole-file primitives on a path. Every file the program reads goes through Open,
// so a pipe, device or socket put where a file was expected is refused instead of blocking.
class RegularFile {
public:
    // A descriptor of the regular file at path, opened with the given access flags
    // (O_RDONLY, O_RDWR). The open itself never blocks (O_NONBLOCK, cleared again for
    // reading); anything that is not a regular file is closed again and refused with an
    // UnexpectedStorageException naming the path.
    static int Open(const std::string& path, int accessFlags);

    // Reads the file in chunks and hands each to the consumer, which returns false to stop.
    static void ReadChunks(const std::string& path, const std::function<bool(std::string_view)>& consumer);

    // The whole content; a file longer than maxBytes is refused before it is held.
    static std::string ReadAll(const std::string& path, std::uint64_t maxBytes = UINT64_MAX);

    // Opens the file, creating it empty when it is missing; an existing file is not changed.
    static void CreateIfMissing(const std::string& path);
};

} // namespace Velmora::Platform::Storage
