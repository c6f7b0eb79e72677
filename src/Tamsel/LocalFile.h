#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace Velmora::Tamsel {

// Blocking whole-file operations on a path, for the stored files of this library.
class LocalFile {
public:
    // Replaces the file's content with the given bytes without ever leaving it half
    // written: the bytes go to a temporary file beside it, are flushed to disk, and the
    // temporary file is then renamed over the target. On failure the earlier content (or
    // absence) of the file stays as it was and no temporary file remains. A symbolic link
    // keeps pointing at its file, which gets the new content; an existing file keeps its
    // permissions.
    static void ReplaceContent(const std::string& path, std::string_view bytes);

    static std::string ReadAll(const std::string& path);

    // Reads the file in chunks and hands each to the consumer, which returns false to stop.
    static void ReadChunks(const std::string& path, const std::function<bool(std::string_view)>& consumer);

    // Opens the file, creating it empty when it is missing; an existing file is not changed.
    static void CreateIfMissing(const std::string& path);
};

} // namespace Velmora::Tamsel
