#pragma once
#include "Platform/Async/Task.h"
#include "Services/ContentHasher.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace Velmora::Platform::Storage {
class FoundFiles;
class StorageFile;
} // namespace Velmora::Platform::Storage

namespace Velmora::Services {

// The content keys of one duplicate scan. Two files get the same key only when their bytes
// are equal beyond reasonable doubt, crafted files included: the sampled fingerprint is the
// cheap first test, and files whose fingerprint an earlier file of their size holds are
// keyed by the SHA-256 digest of their whole content. Each digest gets its own 64-bit key
// and no two digests ever share one. The first file of its size to hold a fingerprint gets
// a key no other file holds; should a later file share that fingerprint, the first file's
// digest is bound to that key, so its copies get it too.
//
// The keys are computed on worker threads ahead of the walk: the files of one size form one
// job, cut into segments that every worker helps with, and the segments are read in the
// order the walk needs them (the walk position of a segment's first file, of the size's
// second file for its first segment), so the walk seldom waits and its progress moves on
// while files are read; a large job's later segments wait behind the smaller jobs the walk
// meets first. A job's segments are sorted out in walk order as they are read: a file's key
// depends only on the files of its size before it, so the walk can take the first keys of a
// large job while its last files are still being read. The keys stay with the job's members
// until the walk asks.
// Each file's key is computed at most once per scan; failures are kept and logged when the
// key is first asked for, in the order of the walk.
class ContentKeyTable {
public:
    // A file by its place among the files one query found.
    struct Place {
        const Platform::Storage::FoundFiles* Files = nullptr;
        std::uint32_t Index = 0;
    };
    // A file that may be keyed: its query among those given to Start, its place among that
    // query's files and its size.
    struct Candidate {
        std::uint32_t Query = 0;
        std::uint32_t Index = 0;
        std::uint64_t Size = 0;
    };
    // The key a digest would like to have; when another digest holds it, the next free one
    // is taken. Replaceable so tests can force two digests onto one proposal.
    using KeyProposal = std::function<std::uint64_t(const ContentHasher::Digest&)>;

    // workers: how many workers key the files (0: as many as the pool spares).
    explicit ContentKeyTable(KeyProposal proposal = {}, unsigned workers = 0);
    ~ContentKeyTable();
    ContentKeyTable(const ContentKeyTable&) = delete;
    ContentKeyTable& operator=(const ContentKeyTable&) = delete;

    // Starts keying, on the workers, every candidate (given in walk order) that shares its
    // size with another. found are the queries' files, which the table holds until it is
    // cleared. Completes once the work is planned, before any file is read.
    Platform::Task<void> Start(std::vector<std::shared_ptr<const Platform::Storage::FoundFiles>> found,
                               std::vector<Candidate> candidates);

    // The key of the file, 0 when it has none (an empty file, a read failure, a stopped
    // scan). place is where its query found it (none for a file found otherwise); now is
    // the file's status as the walk sees it; a file that differs from what was read
    // (rewritten meanwhile) is keyed again. Without it the status is read here.
    Platform::Task<std::uint64_t> KeyOf(std::shared_ptr<Platform::Storage::StorageFile> file, Place place,
                                        std::uint64_t size, std::optional<ContentHasher::Stamp> now);

    // The key KeyOf would give at once, without waiting or reading: none when the file's
    // key is not ready yet or must be read again.
    std::optional<std::uint64_t> KnownKey(const Platform::Storage::StorageFile& file, Place place, std::uint64_t size,
                                          const std::optional<ContentHasher::Stamp>& now);

    // Drops the jobs not yet started; running ones end at their next read.
    void Stop();
    // Completes when no worker of this table is running any more.
    Platform::Task<void> Drained();
    bool Idle() const;
    // Stops and forgets every key. The planned work is let go of on a worker: after a large
    // scan that is hundreds of thousands of objects.
    void Clear();
    // Stops and forgets every key, handing the planned work to the caller to let go of (on a
    // worker, once no worker of this table runs any more).
    std::shared_ptr<void> Release();

    // The keying the walk needs before it has gone through the given share (0 to 1) of the
    // planned files in walk order: the members of every size group whose second file lies
    // before that point (All), and how much of them is keyed (Done: a group's fingerprints
    // count for half of it, its keys for the other half, by bytes while its files are read
    // whole). It counts whole groups, of which the walk needs only the files before that
    // point: it is done no sooner than the keys the walk needs there. UI thread only.
    struct Keying {
        double Done = 0;
        double All = 0;
    };
    Keying KeyingBefore(double reach) const;
    // Some files are being keyed on the workers.
    bool HasPlannedWork() const;

    // What the last Start did, for tests: the fingerprint look-ups made to find the shared
    // fingerprints (linear in the files of a size), the most pieces of work and distinct
    // worker threads any one job was spread over, and the digests no second read was made for.
    struct Statistics {
        std::uint64_t FingerprintLookups = 0;
        std::size_t MostChunks = 0;
        std::size_t MostThreads = 0;
        // Files read whole whose digest came from the read of their fingerprint.
        std::uint64_t DigestsFromFingerprintReads = 0;
    };
    Statistics LastStatistics() const;

private:
    struct Pipeline;
    struct JobAwaiter;
    struct DrainAwaiter;
    struct Entry {
        ContentHasher::Stamp When;
        std::uint64_t Size = 0;
        std::uint64_t Key = 0;
        std::string Error; // non-empty: the key could not be computed; logged once
        bool Logged = false;
    };
    enum class Bucket { Unique, Whole };

    struct Keys;
    // An empty plan when stop is set meanwhile.
    static std::shared_ptr<Pipeline> Plan(std::vector<std::shared_ptr<const Platform::Storage::FoundFiles>> found,
                                          std::vector<Candidate> candidates, const std::atomic<bool>& stop);
    Platform::Task<std::optional<Bucket>> PlannedBucket(std::uint64_t size, std::uint64_t fingerprint);
    Platform::Task<std::uint64_t> ComputeNow(std::shared_ptr<Platform::Storage::StorageFile> file, std::uint64_t size,
                                             std::optional<ContentHasher::Stamp> now);

    std::shared_ptr<Keys> keys_;
    unsigned workers_ = 0;
    std::shared_ptr<Pipeline> pipeline_;
    // Set by Stop while a Start is still planning.
    std::shared_ptr<std::atomic<bool>> planning_ = std::make_shared<std::atomic<bool>>(false);
    // Files keyed here on the UI thread (not planned, or changed since), by full path.
    std::unordered_map<std::string, Entry> entries_;
    // Fingerprints seen only by those files: (size, fingerprint).
    std::map<std::pair<std::uint64_t, std::uint64_t>, Bucket> buckets_;
};

} // namespace Velmora::Services
