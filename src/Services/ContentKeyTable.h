#pragma once
#include "Platform/Async/Task.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Velmora::Platform::Storage {
class StorageFile;
struct ItemStatus;
}

namespace Velmora::Services {

// The content keys of one duplicate scan. Two files get the same key only when their bytes
// are identical: the sampled fingerprint is the cheap first test, and files whose
// fingerprints are shared with another file of their size are keyed over their whole
// content. A file whose fingerprint is unique in its size keeps a key derived from that
// fingerprint and its size, which no other file can share. Each file's key is computed at
// most once per scan.
class ContentKeyTable {
public:
    struct Candidate {
        std::shared_ptr<Platform::Storage::StorageFile> File;
        std::uint64_t Size = 0;
    };

    // Computes, in parallel on the workers, the keys of every candidate that shares its size
    // with another candidate. Logs nothing: failures are kept and logged when the key is
    // first asked for, in the order of the walk.
    Platform::Task<void> Prepare(std::vector<Candidate> candidates);

    // The key of the file, 0 when it has none (an empty file, a read failure). A file not
    // prepared is computed now, consistently with the prepared ones.
    Platform::Task<std::uint64_t> KeyOf(std::shared_ptr<Platform::Storage::StorageFile> file, std::uint64_t size);

    void Clear();

private:
    // What the file looked like when its key was taken; a file that differs from it later
    // (rewritten during the scan) is keyed again.
    struct Stamp {
        std::uint64_t Size = 0;
        std::int64_t Modified = 0;
        std::int64_t Changed = 0;
        bool operator==(const Stamp&) const = default;
    };
    struct Entry {
        Stamp When;
        std::uint64_t Size = 0;
        std::uint64_t Key = 0;
        std::string Error; // non-empty: the key could not be computed; logged once
        bool Logged = false;
    };
    enum class Bucket { Unique, Whole };

    static std::uint64_t UniqueKey(std::uint64_t fingerprint, std::uint64_t size);
    static Stamp StampOf(const Platform::Storage::ItemStatus& status);

    std::unordered_map<std::string, Entry> entries_;             // by full path
    std::map<std::pair<std::uint64_t, std::uint64_t>, Bucket> buckets_; // (size, fingerprint)
};

} // namespace Velmora::Services
