#pragma once
#include "Platform/Async/Awaitables.h"
#include "Platform/Async/Task.h"
#include "Tamsel/JsonSerializer.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace Velmora::Tamsel {

// Compressed JSON files (the saved scan results): one raw deflate stream of the UTF-8
// byte-order mark followed by the indented JSON text of one record.
class ZlibStorage {
public:
    ZlibStorage() = delete;

    // The most decompressed content a results file may have (some 88 000 rows with long
    // paths, the most its document may hold); larger content is refused while it is
    // inflated, so loading any file stays within a few hundred MB.
    static constexpr std::uint64_t MaxContentBytes = std::uint64_t{32} << 20;

    // Writes the record into the file at the path, replacing its whole content; a failed
    // write leaves the earlier file as it was.
    template <typename T>
    static Platform::Task<void> SaveAsync(std::string file, T model) {
        // Named first: GCC 12 destroys a lambda temporary with captures twice when it is
        // written inside the co_await expression.
        auto work = [file = std::move(file), model = std::move(model)] {
            const std::string text = JsonSerializer::Serialize(model);
            // A file that LoadAsync would refuse is never written: it would be of no use and
            // could take the place of a readable one.
            RequireWithinReadLimits(text, JsonDepth<T>());
            WriteCompressedText(file, text);
        };
        co_await Platform::RunOnWorker(std::move(work));
    }

    // Reads the record from the file at the path; nothing when the text holds no JSON value.
    // Throws std::runtime_error for a file that is not a raw deflate stream, whose content
    // is larger than MaxContentBytes, or whose text is not a valid record of T.
    template <typename T>
    static Platform::Task<std::optional<T>> LoadAsync(std::string file) {
        auto work = [file = std::move(file)] { return JsonSerializer::Deserialize<T>(ReadCompressedText(file)); };
        co_return co_await Platform::RunOnWorker(std::move(work));
    }

    // Throws std::runtime_error when the text is more than a results file may hold: more
    // content, values or nesting than reading accepts.
    static void RequireWithinReadLimits(std::string_view text, int maxDepth);

    // Blocking halves of the two operations, on UTF-8 text.
    static void WriteCompressedText(const std::string& file, std::string_view text);
    static std::string ReadCompressedText(const std::string& file);

    // The file's bytes for a text: raw deflate (level 6, 15 window bits, memory level 8,
    // default strategy) of the byte-order mark and the text.
    static std::string Compress(std::string_view text);
};

} // namespace Velmora::Tamsel
