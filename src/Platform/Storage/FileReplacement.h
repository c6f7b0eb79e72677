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
    // Durable flushes the file and its folder to disk before returning. AtomicOnly keeps the
    // never-half-written rename but skips the flushes: for files the program rewrites often
    // on the UI thread and can rebuild, where a flush under disk load would stall the window.
    enum class Durability { Durable, AtomicOnly };

    static void ReplaceContent(const std::string& path, std::string_view bytes,
                               Durability durability = Durability::Durable);

    // As ReplaceContent, with the content written by `write` into the descriptor it is
    // given. A new file gets newFileMode, or else 0666 less the umask; mode, when given,
    // is set whether or not the file existed. Returns the path that was written (the link's
    // target for a link).
    static std::string Replace(const std::string& path, const std::function<void(int fd)>& write,
                               std::optional<mode_t> mode = std::nullopt,
                               Durability durability = Durability::Durable);
};

} // namespace Velmora::Platform::Storage
