#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace Velmora::Platform::Storage {

// The one way the program replaces a file's content: the bytes go to a temporary file
// beside the target, are flushed to disk, the temporary file is renamed over the target and
// the folder is flushed, so the target is never seen half written. On failure the earlier
// content (or absence) stays as it was and no temporary file remains. A symbolic link keeps
// pointing at its file, which gets the new content; an existing file keeps its owner (where
// allowed) and permissions.
class FileReplacement {
public:
    static void ReplaceContent(const std::string& path, std::string_view bytes);

    // As ReplaceContent, with the content written by `write` into the descriptor it is
    // given. A new file gets newFileMode, or else 0666 less the umask; mode, when given,
    // is set whether or not the file existed. Returns the path that was written (the link's
    // target for a link).
    static std::string Replace(const std::string& path, const std::function<void(int fd)>& write,
                               std::optional<mode_t> mode = std::nullopt);
};

} // namespace Velmora::Platform::Storage
