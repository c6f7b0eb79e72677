#include "Services/ContentKeyTable.h"

#include "Platform/Async/Awaitables.h"
#include "Platform/Async/Dispatcher.h"
#include "Platform/Async/WorkerPool.h"
#include "Platform/Storage/StorageFile.h"
#include "Platform/Storage/StorageFileQueryResult.h"
#include "Shared/HashMix.h"
#include "Shared/OpenTable.h"
#include "Shared/Utility.h"

#include <xxhash.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <coroutine>
#include <cstring>
#include <mutex>
#include <thread>

namespace Velmora::Services {

namespace {

using Shared::Utility;
using Stamp = ContentHasher::Stamp;
constexpr std::uint32_t None = static_cast<std::uint32_t>(-1);

std::uint64_t DefaultProposal(const ContentHasher::Digest& digest) {
    std::uint64_t key = 0;
    std::memcpy(&key, digest.data(), sizeof key);
    return key;
}

std::uint64_t UniqueProposal(std::uint64_t fingerprint, std::uint64_t size) {
    return XXH3_64bits_withSeed(&fingerprint, sizeof fingerprint, size ^ 0x9E3779B97F4A7C15ULL);
}

Stamp StampOf(const Platform::Storage::ItemStatus& status) {
    return Stamp{status.Size, status.ModifiedNanoseconds, status.ChangedNanoseconds};
}

std::string MessageOf(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "Unknown error";
    }
}

} // namespace

// The keys handed out in one scan, shared by the workers that complete jobs and the UI
// thread that keys changed files.
struct ContentKeyTable::Keys {
    struct DigestHash {
        std::size_t operator()(const ContentHasher::Digest& d) const noexcept {
            return static_cast<std::size_t>(DefaultProposal(d));
        }
    };
    explicit Keys(KeyProposal p) : proposal(std::move(p)) {}

    // A key nobody holds yet; 0 means "no key", and a key taken moves on to the next.
    std::uint64_t Fresh(std::uint64_t proposed) {
        for (auto key = proposed;; ++key)
            if (key != 0 && Take(key)) return key;
    }
    // Room for this many more keys without growing the set.
    void Reserve(std::size_t more) {
        while ((taken.size() + more) * 4 > taken.SlotCount() * 3) taken.Grow(HashOf);
    }
    // The stored key of a digest: always the same for one digest, never one of another.
    std::uint64_t ForDigest(const ContentHasher::Digest& digest) {
        auto it = ofDigest.find(digest);
        if (it != ofDigest.end()) return it->second;
        auto key = Fresh(proposal(digest));
        ofDigest.emplace(digest, key);
        return key;
    }

    KeyProposal proposal;
    std::mutex mutex;
    std::unordered_map<ContentHasher::Digest, std::uint64_t, DigestHash> ofDigest;
    // Every key handed out (one a keyed file, so a flat set: 8 to 16 bytes a key where a set
    // of nodes takes about 40).
    struct IsFree {
        bool operator()(std::uint64_t key) const { return key == 0; }
    };
    static std::size_t HashOf(std::uint64_t key) { return static_cast<std::size_t>(Shared::MixBits(key)); }
    Shared::OpenTable<std::uint64_t, IsFree> taken;
    // Whether the key (not 0) was free; it is taken now.
    bool Take(std::uint64_t key) {
        if (taken.Full()) taken.Grow(HashOf);
        auto& slot = taken.Probe(HashOf(key), [key](std::uint64_t held) { return held == key; });
        if (slot == key) return false;
        slot = key;
        taken.Added();
        return true;
    }
};

// What the workers and the UI thread share. Members and jobs are fixed when the workers
// start. The workers share out each job's members in segments, in walk order: first their
// fingerprints; as the segments are read they are sorted out in walk order, and a member
// whose fingerprint an earlier member of its job holds is read whole, with that earlier
// member (once); a file larger than one digest piece is shared out piece by piece. So the
// keys of a job's first members are ready long before its last are read, and the walk
// goes on meanwhile.
//
// The first member to hold a fingerprint gets a key of its own at once; its digest, should
// another member share its fingerprint, is bound to that key, so its copies get the same
// key and every other content gets a key of its own. A member's key depends only on the
// members before it.
struct ContentKeyTable::Pipeline {
    // One file to key, by its place among all the queries' files; its size is its job's.
    struct Member {
        Stamp When;
        std::uint64_t Fingerprint = 0;
        std::uint64_t Key = 0;
        std::unique_ptr<std::string> Error;
        std::uint32_t Place = 0;
        std::uint32_t Job = 0;
        std::uint32_t Rank = 0; // its place among its job's members
        bool Fingerprinted = false;
        bool Digested = false; // its fingerprint is shared, so it is read whole
        bool Final = false;    // under mutex: its key (or failure) is decided
        bool Logged = false;
    };
    // Every file of a large scan may be a member: keep it small.
    static_assert(sizeof(Member) <= 64);
    // A member being read whole: one digest per piece, and what each piece's read saw.
    struct Reading {
        std::vector<ContentHasher::Digest> Digests;
        std::vector<Stamp> When;
        std::vector<std::unique_ptr<std::string>> Errors;
        std::size_t Left = 0; // under mutex: pieces not read yet
        bool Read = false;    // under mutex: every piece read and combined (Digests[0] is the file's)
        std::unique_ptr<std::string> Error;
        // Taken again with the first piece when the file's status is no longer the one its
        // fingerprint was read at.
        std::optional<std::uint64_t> Fingerprint;
    };
    // The first member of a job to hold each fingerprint, by fingerprint: open addressing
    // with linear probing, made once for all the job's members, 8 bytes a slot (a member's
    // number and its fingerprint's upper half; the whole is the member's own): about 10 bytes
    // a member where a map of nodes takes about 70. The tables of the size groups in progress
    // live while the walk goes on.
    struct Holders {
        struct Slot {
            std::uint32_t Tag = 0;
            std::uint32_t Member = None;
        };
        std::vector<Slot> slots;
        // Members read whole that wait for their holder's reading, by holder: copies only.
        std::unordered_map<std::uint32_t, std::vector<std::uint32_t>> parked;

        void Prepare(std::size_t members) { slots.assign(members + members / 4 + 1, Slot{}); }
        // The member holding the fingerprint, made member when none holds it yet (then true).
        std::pair<std::uint32_t, bool> TryEmplace(const std::vector<Member>& all, std::uint64_t fingerprint,
                                                  std::uint32_t member) {
            const auto tag = static_cast<std::uint32_t>(fingerprint >> 32);
            for (auto i = Home(fingerprint);; i = i + 1 == slots.size() ? 0 : i + 1) {
                auto& slot = slots[i];
                if (slot.Member == None) {
                    slot = Slot{tag, member};
                    return {member, true};
                }
                if (slot.Tag == tag && all[slot.Member].Fingerprint == fingerprint) return {slot.Member, false};
            }
        }
        std::optional<std::uint32_t> Find(const std::vector<Member>& all, std::uint64_t fingerprint) const {
            const auto tag = static_cast<std::uint32_t>(fingerprint >> 32);
            for (auto i = Home(fingerprint);; i = i + 1 == slots.size() ? 0 : i + 1) {
                const auto& slot = slots[i];
                if (slot.Member == None) return std::nullopt;
                if (slot.Tag == tag && all[slot.Member].Fingerprint == fingerprint) return slot.Member;
            }
        }

    private:
        std::size_t Home(std::uint64_t fingerprint) const {
            return static_cast<std::size_t>(Shared::MixBits(fingerprint) % slots.size());
        }
    };
    struct Task {
        std::uint32_t Member = 0;
        std::uint32_t Piece = 0;
        Reading* Into = nullptr;
    };
    static constexpr std::size_t SegmentSize = 64;
    struct Job {
        std::uint64_t Size = 0;
        std::vector<std::uint32_t> Members;
        std::uint64_t Pieces = 1;
        // Per segment, the walk position at which the walk first asks for one of its keys: its
        // first member's, the job's second file's for the first segment (the walk asks for
        // no key before a size's second file). The first segment's is held apart: most jobs
        // have only that one.
        std::uint32_t FirstNeed = 0;
        std::vector<std::uint32_t> LaterNeeds;
        std::uint32_t NeedOf(std::size_t segment) const { return segment == 0 ? FirstNeed : LaterNeeds[segment - 1]; }
        // Under mutex.
        std::size_t Segments = 0, SegmentsClaimed = 0, SegmentsResolved = 0;
        std::vector<bool> SegmentRead;
        std::size_t Fingerprinted = 0; // members whose fingerprint was read (or failed)
        std::vector<Task> Tasks;
        std::size_t TasksClaimed = 0;
        Pipeline::Holders Holders;
        std::unordered_map<std::uint32_t, Reading> Readings;
        std::coroutine_handle<> Waiter;
        std::uint32_t WaitRank = 0;
        std::size_t Chunks = 0;
        std::vector<std::thread::id> Threads;
        // The members before this rank have their keys; written under mutex, read without.
        std::atomic<std::uint32_t> KeyedUpTo{0};
        std::atomic<std::uint64_t> BytesDigested{0};
        // Files read whole for their fingerprint (ContentHasher::ReadWhole): the fingerprints
        // read so far by any worker, as bits (bits set by other fingerprints only cost a
        // digest), and the digests taken from those reads of members whose fingerprint was
        // seen before, by member. Such a member, should it be read whole, is keyed from it.
        // Made only for such jobs, and let go of once the job is keyed.
        struct WholeReads {
            std::unique_ptr<std::atomic<std::uint64_t>[]> Seen;
            std::size_t SeenBits = 0;
            std::mutex EarlyMutex;
            std::unordered_map<std::uint32_t, ContentHasher::Digest> Early;
        };
        std::unique_ptr<WholeReads> Whole;
        bool Done() const { return KeyedUpTo.load(std::memory_order_acquire) >= Members.size(); }
        // Under mutex: how far it is, 0 to 1. The fingerprints count for the first half, the
        // keys (by bytes while files are read whole, so one large file moves it on as it is
        // read) for the second.
        double Share() const {
            const double count = static_cast<double>(std::max<std::size_t>(1, Members.size()));
            const auto upTo = KeyedUpTo.load(std::memory_order_relaxed);
            const double keyed = static_cast<double>(upTo) / count;
            const double waited = static_cast<double>(Members.size() - std::min<std::size_t>(upTo, Members.size()));
            const double bytes = static_cast<double>(BytesDigested.load(std::memory_order_relaxed));
            return 0.5 * static_cast<double>(Fingerprinted) / count +
                   0.5 * std::min(1.0, keyed + bytes / std::max(1.0, waited * static_cast<double>(Size)));
        }
        bool HasWork() const { return TasksClaimed < Tasks.size() || SegmentsClaimed < Segments; }
        bool CanGrow() const { return SegmentsResolved < Segments; }
        // Under mutex, when it has work: where the walk will first wait for that work. Digests
        // hold up the keys from the first member not keyed yet.
        std::uint32_t NextNeed() const {
            if (TasksClaimed < Tasks.size())
                return NeedOf(std::min(Segments - 1, KeyedUpTo.load(std::memory_order_relaxed) / SegmentSize));
            return NeedOf(SegmentsClaimed);
        }
    };
    struct Claim {
        std::size_t Job = 0;
        bool Fingerprints = false;
        std::size_t Segment = 0;
        std::vector<Task> Tasks;
    };

    // The folders of the members, each opened (O_PATH) at its first file and kept while the
    // workers run, so a file is opened by its name alone. At most a quarter of the process's
    // descriptor limit is kept (256 of the usual 1 024), which leaves the workers' own files,
    // the store and the rest of the program ample room; the files of the folders beyond are
    // opened by their full path.
    struct FolderHandles {
        static int Most() {
            struct rlimit limit {};
            if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return 256;
            return static_cast<int>(std::clamp<rlim_t>(limit.rlim_cur / 4, 16, 8192));
        }
        static constexpr int Untried = -1, Unkept = -2;
        int most = 0;
        std::vector<std::unique_ptr<std::atomic<int>[]>> slots; // per query, per folder
        std::vector<std::size_t> counts;                           // per query: its folders
        std::atomic<int> kept{0};

        void Prepare(const std::vector<std::shared_ptr<const Platform::Storage::FoundFiles>>& found) {
            CloseAll();
            most = Most();
            slots.clear();
            counts.clear();
            for (const auto& files : found) {
                const auto count = files ? files->FolderCount() : 0;
                auto folderSlots = std::make_unique<std::atomic<int>[]>(count);
                for (std::size_t i = 0; i < count; ++i) folderSlots[i].store(Untried, std::memory_order_relaxed);
                slots.push_back(std::move(folderSlots));
                counts.push_back(count);
            }
        }
        // The folder's descriptor, or -1 when it is not kept open.
        int Get(std::size_t query, std::size_t folder, const Platform::Storage::FoundFiles& files) {
            auto& slot = slots[query][folder];
            int fd = slot.load(std::memory_order_acquire);
            if (fd >= 0) return fd;
            if (fd == Unkept) return -1;
            if (kept.fetch_add(1, std::memory_order_relaxed) >= most) {
                kept.fetch_sub(1, std::memory_order_relaxed);
                return -1;
            }
            // Resolved as a path open would resolve the folders of the file's path.
            const int opened = ::open(files.FolderPath(folder).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
            int expected = Untried;
            if (opened < 0) {
                // Its files are opened by their path, which reports why they cannot be.
                kept.fetch_sub(1, std::memory_order_relaxed);
                slot.compare_exchange_strong(expected, Unkept, std::memory_order_acq_rel);
                return expected >= 0 ? expected : -1;
            }
            if (slot.compare_exchange_strong(expected, opened, std::memory_order_acq_rel)) return opened;
            // Another worker opened it meanwhile.
            ::close(opened);
            kept.fetch_sub(1, std::memory_order_relaxed);
            return expected >= 0 ? expected : -1;
        }
        // Once no worker uses them any more.
        void CloseAll() {
            for (std::size_t q = 0; q < slots.size(); ++q)
                for (std::size_t i = 0; i < counts[q]; ++i) {
                    const int fd = slots[q][i].exchange(Unkept, std::memory_order_acq_rel);
                    if (fd >= 0) ::close(fd);
                }
            kept.store(0, std::memory_order_relaxed);
        }
        ~FolderHandles() { CloseAll(); }
    };

    std::vector<Member> members;
    std::vector<Job> jobs;
    FolderHandles folders;
    // The queries' files; each query's places start at its firstAt in memberAt, which holds
    // the member of every place (None for files not planned).
    std::vector<std::shared_ptr<const Platform::Storage::FoundFiles>> found;
    std::vector<std::size_t> firstAt;
    std::vector<std::uint32_t> memberAt;
    std::size_t lastQuery = 0; // UI thread only: where Find looks first
    // UI thread only, for KeyingBefore: the members of the jobs before each job, and how many
    // jobs from the first are known to be keyed.
    std::vector<std::uint64_t> membersBefore;
    std::size_t keyedJobs = 0;
    std::unordered_map<std::uint64_t, std::uint32_t> jobOfSize;
    std::shared_ptr<Keys> keys;
    std::atomic<bool> stop{false};
    std::atomic<std::uint64_t> lookups{0};
    std::uint64_t earlyDigests = 0; // under mutex
    std::size_t candidateCount = 0;
    Platform::IDispatcher* dispatcher = nullptr;

    mutable std::mutex mutex;
    std::condition_variable moreWork;
    // Jobs from nextFresh on were never handed out. ready holds the earlier ones that have
    // work to hand out, by the walk position of their next work (need, job), as a heap of
    // the least need: an entry whose job's need moved since is put back with its new need
    // when it comes up, one whose job has no work then is dropped (its job comes back when
    // its segments bring digests). unsettled counts the jobs handed out whose members are
    // not all keyed.
    std::size_t nextFresh = 0;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> ready;
    std::size_t unsettled = 0;
    int running = 0;
    std::vector<std::coroutine_handle<>> drainWaiters;

    // The member at this place, if it was planned with this size.
    std::optional<std::uint32_t> Find(Place place, std::uint64_t size) {
        if (!place.Files) return std::nullopt;
        if (lastQuery >= found.size() || found[lastQuery].get() != place.Files) {
            const auto it = std::find_if(found.begin(), found.end(), [&](const auto& f) { return f.get() == place.Files; });
            if (it == found.end()) return std::nullopt;
            lastQuery = static_cast<std::size_t>(it - found.begin());
        }
        if (place.Index >= found[lastQuery]->Count()) return std::nullopt;
        const auto index = memberAt[firstAt[lastQuery] + place.Index];
        if (index == None || jobs[members[index].Job].Size != size) return std::nullopt;
        return index;
    }

    std::size_t QueryOf(const Member& m) const {
        return static_cast<std::size_t>(std::upper_bound(firstAt.begin(), firstAt.end(), std::size_t{m.Place}) -
                                        firstAt.begin()) - 1;
    }

    // Opens the member's file within its folder, the folder opened once for all its files
    // (a path walk per file is most of an open's cost); by its full path when its folder is
    // not kept open. Either way the path's folders are followed as a path open follows them,
    // the file's own name never, and what was opened is told by its status as before.
    ContentHasher::File OpenMember(const Member& m) {
        const auto q = QueryOf(m);
        const auto& files = *found[q];
        const auto index = m.Place - firstAt[q];
        const auto spot = files.SpotAt(index);
        const int folder = folders.Get(q, spot.Folder, files);
        if (folder < 0) return ContentHasher::Open(files.PathAt(index));
        return ContentHasher::OpenAt(folder, files.FolderPath(spot.Folder), spot.Name);
    }

    void Resume(std::coroutine_handle<> h) const {
        dispatcher->Post([h] { h.resume(); });
    }

    // Digests by bytes: a large file is one task, a file of several pieces one piece.
    static std::size_t DigestChunkOf(const Job& job) {
        if (job.Pieces > 1) return 1;
        return std::clamp<std::size_t>((std::size_t{4} << 20) / std::max<std::uint64_t>(job.Size, 1), 1, 64);
    }

    // Under mutex: the next piece of work of the job, if it has any free now: the digests
    // first, as they hold up the keys of the members sorted out already.
    std::optional<Claim> ClaimIn(std::size_t j) {
        auto& job = jobs[j];
        Claim c;
        c.Job = j;
        if (job.TasksClaimed < job.Tasks.size()) {
            const auto end = std::min(job.Tasks.size(), job.TasksClaimed + DigestChunkOf(job));
            c.Tasks.assign(job.Tasks.begin() + static_cast<std::ptrdiff_t>(job.TasksClaimed),
                           job.Tasks.begin() + static_cast<std::ptrdiff_t>(end));
            job.TasksClaimed = end;
            if (job.TasksClaimed == job.Tasks.size()) {
                std::vector<Task>().swap(job.Tasks);
                job.TasksClaimed = 0;
            }
        } else if (job.SegmentsClaimed < job.Segments) {
            c.Fingerprints = true;
            c.Segment = job.SegmentsClaimed++;
        } else {
            return std::nullopt;
        }
        ++job.Chunks;
        auto self = std::this_thread::get_id();
        if (std::find(job.Threads.begin(), job.Threads.end(), self) == job.Threads.end()) job.Threads.push_back(self);
        return c;
    }

    // Under mutex: the next piece of work in the order the walk needs it, if any is free now:
    // the free work the walk will wait for first, of the jobs handed out or the next fresh one
    // (jobs are in order of need). So a large job's later segments do not hold up the smaller
    // jobs whose keys the walk asks for first, and the walk goes on while it is read.
    static bool LaterNeed(const std::pair<std::uint32_t, std::uint32_t>& a, const std::pair<std::uint32_t, std::uint32_t>& b) {
        return a > b;
    }
    void MakeReady(std::size_t j) {
        ready.emplace_back(jobs[j].NextNeed(), static_cast<std::uint32_t>(j));
        std::push_heap(ready.begin(), ready.end(), LaterNeed);
    }
    std::optional<Claim> TakeLocked() {
        while (!ready.empty()) {
            const auto [need, j] = ready.front();
            if (jobs[j].HasWork() && jobs[j].NextNeed() == need) break;
            std::pop_heap(ready.begin(), ready.end(), LaterNeed);
            ready.pop_back();
            if (jobs[j].HasWork()) MakeReady(j);
        }
        std::size_t j = 0;
        if (nextFresh < jobs.size() && (ready.empty() || jobs[nextFresh].NextNeed() < ready.front().first)) {
            j = nextFresh++;
            ++unsettled;
        } else if (!ready.empty()) {
            j = ready.front().second;
            std::pop_heap(ready.begin(), ready.end(), LaterNeed);
            ready.pop_back();
        } else {
            return std::nullopt;
        }
        auto claim = ClaimIn(j);
        if (jobs[j].HasWork()) MakeReady(j);
        return claim;
    }
    // Under mutex: nothing is left to hand out and no job still running can bring more.
    bool SettledLocked() const { return nextFresh >= jobs.size() && unsettled == 0; }

    // A member just fingerprinted from its whole bytes: when its fingerprint was seen before,
    // its digest is taken from the bytes in hand (it will be read whole).
    static void NoteWhole(Job& job, std::uint32_t index, std::uint64_t fingerprint, ContentHasher& hasher) {
        auto& whole = *job.Whole;
        // Two bits a fingerprint: seen before when both were set already.
        const auto mixed = Shared::MixBits(fingerprint);
        bool seen = true;
        for (const auto bit : {static_cast<std::size_t>(mixed % whole.SeenBits),
                               static_cast<std::size_t>((mixed >> 32) % whole.SeenBits)}) {
            const std::uint64_t mask = std::uint64_t{1} << (bit % 64);
            seen = (whole.Seen[bit / 64].fetch_or(mask, std::memory_order_relaxed) & mask) != 0 && seen;
        }
        if (!seen) return;
        auto digest = hasher.HeldDigest(job.Size);
        if (!digest) return;
        std::lock_guard lock(whole.EarlyMutex);
        whole.Early.emplace(index, *digest);
    }

    // The fingerprints of a segment, a few files at a time: each is opened and, unless its
    // samples are in the page cache already (then it is fingerprinted at once), its samples
    // are asked for before the first is read, so a cold drive has several reads to do at
    // once instead of one per worker.
    bool Fingerprints(Job& job, std::size_t segment, ContentHasher& hasher) {
        const auto begin = segment * SegmentSize;
        const auto end = std::min(job.Members.size(), begin + SegmentSize);
        if (ContentHasher::DigestOnly(job.Size)) return !stop.load(std::memory_order_relaxed);
        const bool whole = job.Whole != nullptr;
        constexpr std::size_t Ahead = 16; // open files per worker
        std::array<std::optional<ContentHasher::File>, Ahead> opened;
        for (auto group = begin; group < end; group += Ahead) {
            const auto last = std::min(end, group + Ahead);
            for (auto i = group; i < last; ++i) {
                if (stop.load(std::memory_order_relaxed)) return false;
                auto& m = members[job.Members[i]];
                try {
                    auto& file = opened[i - group].emplace(OpenMember(m));
                    m.When = file.When();
                    if (auto fingerprint = whole ? hasher.CachedFingerprintWhole(file, job.Size)
                                                 : hasher.CachedFingerprint(file, job.Size)) {
                        m.Fingerprint = *fingerprint;
                        m.Fingerprinted = true;
                        if (whole) NoteWhole(job, job.Members[i], m.Fingerprint, hasher);
                        opened[i - group].reset();
                        continue;
                    }
                    ContentHasher::AskForSamples(file);
                } catch (...) {
                    m.Error = std::make_unique<std::string>(MessageOf(std::current_exception()));
                }
            }
            for (auto i = group; i < last; ++i) {
                auto& file = opened[i - group];
                if (!file) continue;
                if (stop.load(std::memory_order_relaxed)) return false;
                auto& m = members[job.Members[i]];
                try {
                    m.Fingerprint = whole ? hasher.FingerprintWhole(*file, job.Size) : hasher.Fingerprint(*file, job.Size);
                    m.Fingerprinted = true;
                    if (whole) NoteWhole(job, job.Members[i], m.Fingerprint, hasher);
                } catch (...) {
                    m.Error = std::make_unique<std::string>(MessageOf(std::current_exception()));
                }
                file.reset();
            }
        }
        return true;
    }

    // Reads the claimed pieces; what each read saw is kept in its reading until all of the
    // member's pieces are in.
    bool ReadTasks(Job& job, const std::vector<Task>& tasks, ContentHasher& hasher) {
        for (const auto& t : tasks) {
            if (stop.load(std::memory_order_relaxed)) return false;
            auto& r = *t.Into;
            const auto& m = members[t.Member];
            try {
                auto file = OpenMember(m);
                r.When[t.Piece] = file.When();
                r.Digests[t.Piece] = job.Pieces > 1 ? hasher.PieceDigest(file, job.Size, t.Piece, &stop, &job.BytesDigested)
                                                    : hasher.WholeDigest(file, job.Size, &stop, &job.BytesDigested);
                if (t.Piece == 0 && m.Fingerprinted && !(file.When() == m.When))
                    r.Fingerprint = hasher.Fingerprint(file, job.Size);
            } catch (...) {
                r.Errors[t.Piece] = std::make_unique<std::string>(MessageOf(std::current_exception()));
            }
        }
        return true;
    }

    // Under mutex: the member is to be read whole. One whose digest came with its fingerprint
    // is read already: it goes on read, to be sorted out once the caller is done.
    void Enqueue(Job& job, std::uint32_t index, std::vector<std::uint32_t>& read) {
        auto& m = members[index];
        m.Digested = true;
        auto& r = job.Readings[index];
        r.Digests.resize(job.Pieces);
        r.When.resize(job.Pieces);
        r.Errors.resize(job.Pieces);
        if (job.Whole) {
            auto& whole = *job.Whole;
            std::lock_guard lock(whole.EarlyMutex);
            if (auto early = whole.Early.find(index); early != whole.Early.end()) {
                r.Digests[0] = early->second;
                r.When[0] = m.When; // the read its fingerprint came from
                r.Left = 0;
                whole.Early.erase(early);
                ++earlyDigests;
                read.push_back(index);
                return;
            }
        }
        r.Left = job.Pieces;
        for (std::uint32_t piece = 0; piece < job.Pieces; ++piece) job.Tasks.push_back({index, piece, &r});
    }

    // Under mutex: the member's key is decided; the keyed members at the job's start are
    // counted, and the walk waiting for them resumed.
    void Finalize(Job& job, Member& m) {
        m.Final = true;
        auto upTo = job.KeyedUpTo.load(std::memory_order_relaxed);
        while (upTo < job.Members.size() && members[job.Members[upTo]].Final) ++upTo;
        if (upTo == job.KeyedUpTo.load(std::memory_order_relaxed)) return;
        job.KeyedUpTo.store(upTo, std::memory_order_release);
        if (job.Waiter && upTo > job.WaitRank) Resume(std::exchange(job.Waiter, {}));
        if (upTo == job.Members.size()) {
            --unsettled;
            job.Holders = Pipeline::Holders{};
            decltype(job.Readings)().swap(job.Readings);
            job.Whole.reset(); // every member is fingerprinted: no worker uses it any more
        }
    }

    // Under mutex: the segments read so far, in walk order. A member holding a fingerprint
    // no earlier member holds is keyed at once; one that shares it is read whole, and so is
    // the earlier member that holds it.
    void Resolve(Job& job) {
        // Made at once for all its members: growing a large job's table would hold every worker
        // and the walk.
        if (job.Holders.slots.empty() && !ContentHasher::DigestOnly(job.Size)) job.Holders.Prepare(job.Members.size());
        std::vector<std::uint32_t> read;
        while (job.SegmentsResolved < job.Segments && job.SegmentRead[job.SegmentsResolved]) {
            const auto begin = job.SegmentsResolved * SegmentSize;
            const auto end = std::min(job.Members.size(), begin + SegmentSize);
            ++job.SegmentsResolved;
            for (auto i = begin; i < end; ++i) {
                const auto index = job.Members[i];
                auto& m = members[index];
                if (ContentHasher::DigestOnly(job.Size)) {
                    // Too short for the samples: keyed by the digest alone.
                    Enqueue(job, index, read);
                    continue;
                }
                if (!m.Fingerprinted) {
                    Finalize(job, m); // its failure is its outcome
                    continue;
                }
                lookups.fetch_add(1, std::memory_order_relaxed);
                const auto [earlierIndex, first] = job.Holders.TryEmplace(members, m.Fingerprint, index);
                if (first) {
                    {
                        std::lock_guard keysLock(keys->mutex);
                        m.Key = keys->Fresh(UniqueProposal(m.Fingerprint, job.Size));
                    }
                    Finalize(job, m);
                    continue;
                }
                Enqueue(job, index, read);
                if (!members[earlierIndex].Digested) Enqueue(job, earlierIndex, read);
            }
        }
        for (const auto index : read) Read(job, index);
    }

    // Under mutex: a member read whole and the earlier member holding its fingerprint (if
    // any) are both read: its key is its digest's.
    void KeyRead(Job& job, std::uint32_t index) {
        auto& m = members[index];
        auto it = job.Readings.find(index);
        auto& r = it->second;
        if (r.Error) {
            m.Error = std::move(r.Error);
        } else {
            m.When = r.When[0]; // the last read speaks for the file as it is now
            std::lock_guard keysLock(keys->mutex);
            m.Key = keys->ForDigest(r.Digests[0]);
        }
        job.Readings.erase(it);
        Finalize(job, m);
    }

    // Under mutex: every piece of the member's reading is in.
    void Read(Job& job, std::uint32_t index) {
        auto& m = members[index];
        auto& r = job.Readings.find(index)->second;
        for (std::size_t u = 0; u < r.Digests.size() && !r.Error; ++u) {
            if (r.Errors[u]) r.Error = std::move(r.Errors[u]);
            else if (!(r.When[u] == r.When[0])) r.Error = std::make_unique<std::string>("The file changed while it was read.");
        }
        if (!r.Error && job.Pieces > 1) {
            try {
                r.Digests[0] = ContentHasher::Combined(job.Size, r.Digests.data(), r.Digests.size());
            } catch (...) {
                r.Error = std::make_unique<std::string>(MessageOf(std::current_exception()));
            }
        }
        r.Read = true;
        if (ContentHasher::DigestOnly(job.Size)) {
            KeyRead(job, index);
            return;
        }
        const auto holder = job.Holders.Find(members, m.Fingerprint);
        if (!holder) { // every member read whole shares a holder's fingerprint
            KeyRead(job, index);
            return;
        }
        if (*holder != index) {
            // The holder's reading is over once it is read whole and no longer being read.
            if (members[*holder].Digested && !job.Readings.contains(*holder)) KeyRead(job, index);
            else job.Holders.parked[*holder].push_back(index);
            return;
        }
        // The holder was keyed when it was sorted out; its copies get that key, as long as it
        // was read as it was fingerprinted, or (its status changed meanwhile, say by a touch)
        // still has the fingerprint it was keyed by. A file changed while the scan ran is
        // never deleted nor kept as the copy that another's deletion relies on.
        if (!r.Error && (r.When[0] == m.When || r.Fingerprint == m.Fingerprint)) {
            std::lock_guard keysLock(keys->mutex);
            keys->ofDigest.try_emplace(r.Digests[0], m.Key);
        }
        job.Readings.erase(index);
        if (auto parked = job.Holders.parked.find(index); parked != job.Holders.parked.end()) {
            const auto waiting = std::move(parked->second);
            job.Holders.parked.erase(parked);
            for (auto member : waiting) KeyRead(job, member);
        }
    }

    // Under mutex: a claim has run.
    void Finish(const Claim& c) {
        auto& job = jobs[c.Job];
        if (c.Fingerprints) {
            job.SegmentRead[c.Segment] = true;
            job.Fingerprinted += std::min(job.Members.size(), (c.Segment + 1) * SegmentSize) - c.Segment * SegmentSize;
            const auto tasks = job.Tasks.size();
            Resolve(job);
            if (job.Tasks.size() > tasks) {
                MakeReady(c.Job); // its digests' need, before the segments it may still have
                moreWork.notify_all();
            }
            return;
        }
        for (const auto& t : c.Tasks)
            if (--t.Into->Left == 0) Read(job, t.Member);
    }

    // One worker: takes the next free piece of work until no work is left or the table stops.
    void Drain() {
        ContentHasher hasher;
        std::unique_lock lock(mutex);
        while (!stop.load(std::memory_order_relaxed)) {
            auto claim = TakeLocked();
            if (!claim) {
                if (SettledLocked()) break;
                // Another worker is finishing work that may bring more.
                moreWork.wait_for(lock, std::chrono::milliseconds(5));
                continue;
            }
            lock.unlock();
            auto& job = jobs[claim->Job];
            const bool ran = claim->Fingerprints ? Fingerprints(job, claim->Segment, hasher) : ReadTasks(job, claim->Tasks, hasher);
            lock.lock();
            if (!ran) break; // an unfinished job stays not done
            Finish(*claim);
        }
        if (--running == 0) {
            folders.CloseAll();
            // Nothing more will finish: whoever still waits is let go.
            auto wake = std::move(drainWaiters);
            drainWaiters.clear();
            for (auto& job : jobs)
                if (job.Waiter) wake.push_back(std::exchange(job.Waiter, {}));
            for (auto h : wake) Resume(h);
        }
        moreWork.notify_all();
    }
};

// Waits until the member of this rank in the job has its key, or no worker runs any more.
struct ContentKeyTable::JobAwaiter {
    std::shared_ptr<Pipeline> p;
    std::size_t job;
    std::uint32_t rank;
    bool Keyed() const { return p->jobs[job].KeyedUpTo.load(std::memory_order_acquire) > rank; }
    bool await_ready() const {
        if (Keyed()) return true; // without the workers' lock
        std::lock_guard lock(p->mutex);
        return Keyed() || p->running == 0;
    }
    bool await_suspend(std::coroutine_handle<> h) const {
        std::lock_guard lock(p->mutex);
        if (Keyed() || p->running == 0) return false;
        p->jobs[job].Waiter = h;
        p->jobs[job].WaitRank = rank;
        return true;
    }
    bool await_resume() const {
        std::lock_guard lock(p->mutex);
        return Keyed();
    }
};

struct ContentKeyTable::DrainAwaiter {
    std::shared_ptr<Pipeline> p;
    bool await_ready() const {
        std::lock_guard lock(p->mutex);
        return p->running == 0;
    }
    bool await_suspend(std::coroutine_handle<> h) const {
        std::lock_guard lock(p->mutex);
        if (p->running == 0) return false;
        p->drainWaiters.push_back(h);
        return true;
    }
    void await_resume() const noexcept {}
};

ContentKeyTable::ContentKeyTable(KeyProposal proposal, unsigned workers)
    : keys_(std::make_shared<Keys>(proposal ? std::move(proposal) : KeyProposal(&DefaultProposal))), workers_(workers) {}

ContentKeyTable::~ContentKeyTable() { Stop(); }

void ContentKeyTable::Stop() {
    planning_->store(true);
    if (pipeline_) pipeline_->stop.store(true);
}

bool ContentKeyTable::Idle() const {
    if (!pipeline_) return true;
    std::lock_guard lock(pipeline_->mutex);
    return pipeline_->running == 0;
}

Platform::Task<void> ContentKeyTable::Drained() {
    if (!pipeline_) co_return;
    DrainAwaiter drained{pipeline_};
    co_await drained;
}

ContentKeyTable::Statistics ContentKeyTable::LastStatistics() const {
    Statistics s;
    if (!pipeline_) return s;
    std::lock_guard lock(pipeline_->mutex);
    s.FingerprintLookups = pipeline_->lookups.load();
    s.DigestsFromFingerprintReads = pipeline_->earlyDigests;
    for (const auto& job : pipeline_->jobs) {
        s.MostChunks = std::max(s.MostChunks, job.Chunks);
        s.MostThreads = std::max(s.MostThreads, job.Threads.size());
    }
    return s;
}

bool ContentKeyTable::HasPlannedWork() const { return pipeline_ && !pipeline_->jobs.empty(); }

ContentKeyTable::Keying ContentKeyTable::KeyingBefore(double reach) const {
    if (!pipeline_ || pipeline_->jobs.empty() || pipeline_->candidateCount == 0) return {};
    auto& p = *pipeline_;
    const auto& jobs = p.jobs;
    if (p.membersBefore.empty()) {
        p.membersBefore.reserve(jobs.size() + 1);
        p.membersBefore.push_back(0);
        for (const auto& job : jobs) p.membersBefore.push_back(p.membersBefore.back() + job.Members.size());
    }
    // Jobs are in the order of their first wait.
    const double position = std::clamp(reach, 0.0, 1.0) * static_cast<double>(p.candidateCount);
    const auto end = static_cast<std::size_t>(
        std::partition_point(jobs.begin(), jobs.end(), [position](const Pipeline::Job& job) {
            return static_cast<double>(job.FirstNeed) < position;
        }) - jobs.begin());
    while (p.keyedJobs < jobs.size() && jobs[p.keyedJobs].Done()) ++p.keyedJobs;
    const auto keyed = std::min(p.keyedJobs, end);
    Keying k;
    k.All = static_cast<double>(p.membersBefore[end]);
    k.Done = static_cast<double>(p.membersBefore[keyed]);
    std::lock_guard lock(p.mutex);
    // The jobs not yet handed out have nothing done.
    for (auto j = keyed; j < std::min(end, p.nextFresh); ++j)
        k.Done += static_cast<double>(jobs[j].Members.size()) * jobs[j].Share();
    return k;
}

std::shared_ptr<void> ContentKeyTable::Release() {
    Stop();
    auto keys = std::make_shared<Keys>(keys_->proposal);
    // The members, their files (when nothing else holds them) and the key sets of a large
    // scan take a while to free. The workers end at their next file once stopped.
    struct Garbage {
        std::shared_ptr<Pipeline> pipeline;
        std::shared_ptr<Keys> keys;
        std::unordered_map<std::string, Entry> entries;
        std::map<std::pair<std::uint64_t, std::uint64_t>, Bucket> buckets;
        ~Garbage() {
            if (!pipeline) return;
            std::unique_lock lock(pipeline->mutex);
            while (pipeline->running > 0) pipeline->moreWork.wait_for(lock, std::chrono::milliseconds(2));
        }
    };
    auto garbage = std::make_shared<Garbage>(Garbage{std::move(pipeline_), std::exchange(keys_, keys),
                                                     std::move(entries_), std::move(buckets_)});
    pipeline_.reset();
    entries_.clear();
    buckets_.clear();
    return garbage;
}

void ContentKeyTable::Clear() {
    Platform::WorkerPool::Submit([garbage = Release()]() mutable { garbage.reset(); });
}

// The jobs of the candidates; runs on a worker (it touches nothing but its arguments).
std::shared_ptr<ContentKeyTable::Pipeline> ContentKeyTable::Plan(
    std::vector<std::shared_ptr<const Platform::Storage::FoundFiles>> found, std::vector<Candidate> candidates,
    const std::atomic<bool>& stop) {
    auto p = std::make_shared<Pipeline>();
    const auto none = [] { return std::make_shared<Pipeline>(); };
    p->firstAt.reserve(found.size());
    std::size_t places = 0;
    for (const auto& files : found) {
        p->firstAt.push_back(places);
        places += files ? files->Count() : 0;
    }
    p->memberAt.assign(places, None);
    // Only sizes met more than once can pair.
    struct SizeInfo {
        std::uint32_t Count = 0;
        std::uint32_t First = None; // member index of the size's first file
        std::uint32_t Job = None;
    };
    std::unordered_map<std::uint64_t, SizeInfo> sizes;
    sizes.reserve(candidates.size());
    constexpr std::uint32_t Seen = None - 1;
    for (auto& c : candidates) {
        // A stop (the program closing) need not wait for a plan.
        if (stop.load(std::memory_order_relaxed)) return none();
        // A place met twice is one file: only the first is kept; a place outside its query's
        // files is none.
        if (c.Query >= found.size() || !found[c.Query] || c.Index >= found[c.Query]->Count() ||
            p->memberAt[p->firstAt[c.Query] + c.Index] != None) {
            c.Query = None;
            continue;
        }
        p->memberAt[p->firstAt[c.Query] + c.Index] = Seen;
        ++sizes[c.Size].Count;
    }
    std::size_t memberCount = 0, jobCount = 0;
    for (const auto& [size, info] : sizes)
        if (info.Count >= 2) {
            memberCount += info.Count;
            ++jobCount;
        }
    p->candidateCount = candidates.size();
    p->members.reserve(memberCount);
    p->jobs = std::vector<Pipeline::Job>(jobCount);

    // A job is made when the size's second file comes up, so jobs are in order of need.
    std::uint32_t jobsMade = 0;
    for (std::uint32_t position = 0; position < candidates.size(); ++position) {
        if (stop.load(std::memory_order_relaxed)) return none();
        const auto& c = candidates[position];
        if (c.Query == None) continue;
        auto& slot = p->memberAt[p->firstAt[c.Query] + c.Index];
        auto& info = sizes.find(c.Size)->second;
        if (info.Count < 2) {
            slot = None;
            continue;
        }
        const auto index = static_cast<std::uint32_t>(p->members.size());
        Pipeline::Member member;
        member.Place = static_cast<std::uint32_t>(p->firstAt[c.Query] + c.Index);
        if (info.First == None) {
            info.First = index;
        } else {
            if (info.Job == None) {
                info.Job = jobsMade++;
                auto& job = p->jobs[info.Job];
                job.Size = c.Size;
                job.Members.reserve(info.Count);
                job.LaterNeeds.reserve((info.Count - 1) / Pipeline::SegmentSize);
                job.Members.push_back(info.First);
                p->members[info.First].Job = info.Job;
                p->jobOfSize.emplace(c.Size, info.Job);
            }
            member.Job = info.Job;
            member.Rank = static_cast<std::uint32_t>(p->jobs[info.Job].Members.size());
            if (member.Rank == 1) p->jobs[info.Job].FirstNeed = position;
            else if (member.Rank % Pipeline::SegmentSize == 0) p->jobs[info.Job].LaterNeeds.push_back(position);
            p->jobs[info.Job].Members.push_back(index);
        }
        slot = index;
        p->members.push_back(std::move(member));
    }
    for (auto& job : p->jobs) {
        job.Pieces = ContentHasher::PieceCount(job.Size);
        job.Segments = (job.Members.size() + Pipeline::SegmentSize - 1) / Pipeline::SegmentSize;
        job.SegmentRead.resize(job.Segments);
        if (ContentHasher::ReadWhole(job.Size)) {
            // 16 bits a member, and at least 256: another fingerprint's two bits are both set
            // about 1 time in 70 in a large group, seldom in a small one, so a tree with no
            // copies seldom makes a digest. Two workers reading copies at the very same time
            // may both miss (each sets one bit before the other): they are read again.
            job.Whole = std::make_unique<Pipeline::Job::WholeReads>();
            job.Whole->SeenBits = std::max<std::size_t>(256, (job.Members.size() * 16 + 63) / 64 * 64);
            job.Whole->Seen = std::make_unique<std::atomic<std::uint64_t>[]>(job.Whole->SeenBits / 64);
        }
    }
    p->found = std::move(found);
    p->folders.Prepare(p->found);
    return p;
}

Platform::Task<void> ContentKeyTable::Start(std::vector<std::shared_ptr<const Platform::Storage::FoundFiles>> found,
                                            std::vector<Candidate> candidates) {
    Clear();
    planning_ = std::make_shared<std::atomic<bool>>(false);
    // Planned off the UI thread: for a large scan this is tens of milliseconds of work.
    auto plan = [found = std::move(found), candidates = std::move(candidates), stop = planning_, keys = keys_]() mutable {
        auto p = Plan(std::move(found), std::move(candidates), *stop);
        // Every member takes a key: room for all at once, so no rehash of a million keys
        // holds the workers (and, through them, the walk) for tens of milliseconds.
        std::lock_guard lock(keys->mutex);
        keys->Reserve(p->members.size());
        return p;
    };
    auto p = co_await Platform::RunOnWorker(std::move(plan));
    p->dispatcher = &Platform::Dispatcher::Current();
    p->keys = keys_;
    pipeline_ = p;
    if (p->jobs.empty()) co_return;

    // The keys are computed while the walk goes on: one core each stays free for the UI
    // thread, the walk's own file work on the pool and the store's lane.
    const auto threads = Platform::WorkerPool::ThreadCount();
    const auto workers = workers_ ? workers_ : threads > 5 ? threads - 3 : 2u;
    p->running = static_cast<int>(workers);
    for (unsigned i = 0; i < workers; ++i) {
        p->dispatcher->BeginBackgroundWork();
        Platform::WorkerPool::Submit([p] {
            p->Drain();
            p->dispatcher->EndBackgroundWork();
        });
    }
}

Platform::Task<std::uint64_t> ContentKeyTable::KeyOf(std::shared_ptr<Platform::Storage::StorageFile> file, Place place,
                                                     std::uint64_t size, std::optional<Stamp> now) {
    const auto& path = file->Path();
    auto it = entries_.empty() ? entries_.end() : entries_.find(path);
    Pipeline::Member* member = nullptr;
    std::shared_ptr<Pipeline> held = pipeline_; // keeps member valid across the waits below
    if (it == entries_.end() && held) {
        if (auto found = held->Find(place, size)) {
            const auto job = held->members[*found].Job;
            JobAwaiter done{held, job, held->members[*found].Rank};
            const bool finished = co_await done;
            if (!finished) co_return 0; // stopped before this file was read
            if (pipeline_ != held) co_return 0; // cleared meanwhile
            member = &held->members[*found];
        }
    }
    if (!now) {
        auto read = [path] { return StampOf(Platform::Storage::ReadItemStatus(path)); };
        try {
            now = co_await Platform::RunOnWorker(std::move(read));
        } catch (const std::exception&) {
            // Gone or unreadable now: computed below, which logs the failure.
        }
        if (pipeline_ != held) member = nullptr; // cleared meanwhile
        it = entries_.find(path);
    }
    if (member && now && member->When == *now) {
        if (member->Error) {
            if (!member->Logged) Utility::LogHashFailure(path, size, *member->Error);
            member->Logged = true;
            co_return 0;
        }
        co_return member->Key;
    }
    if (!member && it != entries_.end() && it->second.Size == size && now && it->second.When == *now) {
        auto& entry = it->second;
        if (!entry.Error.empty()) {
            if (!entry.Logged) Utility::LogHashFailure(path, size, entry.Error);
            entry.Logged = true;
            co_return 0;
        }
        co_return entry.Key;
    }
    auto key = co_await ComputeNow(std::move(file), size, now);
    co_return key;
}

std::optional<std::uint64_t> ContentKeyTable::KnownKey(const Platform::Storage::StorageFile& file, Place place,
                                                      std::uint64_t size, const std::optional<Stamp>& now) {
    if (!now || !pipeline_ || (!entries_.empty() && entries_.contains(file.Path()))) return std::nullopt;
    auto index = pipeline_->Find(place, size);
    if (!index) return std::nullopt;
    auto& member = pipeline_->members[*index];
    if (pipeline_->jobs[member.Job].KeyedUpTo.load(std::memory_order_acquire) <= member.Rank) return std::nullopt;
    if (!(member.When == *now)) return std::nullopt;
    if (member.Error) {
        if (!member.Logged) Utility::LogHashFailure(file.Path(), size, *member.Error);
        member.Logged = true;
        return 0;
    }
    return member.Key;
}

// How the planned files of this size that hold this fingerprint were keyed, once their job
// is done; none when no planned file holds it.
Platform::Task<std::optional<ContentKeyTable::Bucket>> ContentKeyTable::PlannedBucket(std::uint64_t size,
                                                                                      std::uint64_t fingerprint) {
    auto p = pipeline_;
    if (!p) co_return std::nullopt;
    auto job = p->jobOfSize.find(size);
    if (job == p->jobOfSize.end()) co_return std::nullopt;
    auto& planned = p->jobs[job->second];
    JobAwaiter done{p, job->second, static_cast<std::uint32_t>(planned.Members.size() - 1)};
    if (!co_await done) co_return std::nullopt;
    // The first member holding it is read whole when another member shares it.
    for (auto index : planned.Members) {
        const auto& m = p->members[index];
        if (m.Fingerprinted && m.Fingerprint == fingerprint) co_return m.Digested ? Bucket::Whole : Bucket::Unique;
    }
    co_return std::nullopt;
}

// A file not prepared, or changed since: computed now, logging its own failure, and fitted
// to the keys already handed out.
Platform::Task<std::uint64_t> ContentKeyTable::ComputeNow(std::shared_ptr<Platform::Storage::StorageFile> file,
                                                          std::uint64_t size, std::optional<Stamp> now) {
    struct Outcome {
        Stamp When;
        std::uint64_t Fingerprint = 0;
        std::optional<ContentHasher::Digest> Digest;
    };
    const std::string path = file->Path();
    Entry entry;
    entry.Size = size;
    entry.When = now.value_or(Stamp{});
    entry.Logged = true;
    try {
        auto first = [path, size] {
            ContentHasher hasher;
            auto opened = ContentHasher::Open(path);
            Outcome o;
            o.When = opened.When();
            if (ContentHasher::DigestOnly(size))
                o.Digest = hasher.WholeDigest(opened, size);
            else
                o.Fingerprint = hasher.Fingerprint(opened, size);
            return o;
        };
        auto outcome = co_await Platform::RunOnWorker(std::move(first));
        entry.When = outcome.When;
        auto keys = keys_;
        if (outcome.Digest) {
            std::lock_guard lock(keys->mutex);
            entry.Key = keys->ForDigest(*outcome.Digest);
        } else {
            auto bucketKey = std::make_pair(size, outcome.Fingerprint);
            std::optional<Bucket> bucket;
            if (auto b = buckets_.find(bucketKey); b != buckets_.end()) bucket = b->second;
            if (!bucket) bucket = co_await PlannedBucket(size, outcome.Fingerprint);
            if (keys != keys_) co_return 0; // cleared meanwhile
            if (!bucket) {
                buckets_[bucketKey] = Bucket::Unique;
                std::lock_guard lock(keys->mutex);
                entry.Key = keys->Fresh(UniqueProposal(outcome.Fingerprint, size));
            } else if (*bucket == Bucket::Whole) {
                auto whole = [path, size] {
                    ContentHasher hasher;
                    auto opened = ContentHasher::Open(path);
                    return std::make_pair(opened.When(), hasher.WholeDigest(opened, size));
                };
                auto [when, digest] = co_await Platform::RunOnWorker(std::move(whole));
                entry.When = when;
                std::lock_guard lock(keys->mutex);
                entry.Key = keys->ForDigest(digest);
            } else {
                // Another file already holds this fingerprint's single key (and may be stored
                // with it), so this one cannot be told apart safely: it stays unmatched.
                entry.Key = 0;
            }
        }
    } catch (...) {
        entry.Error = MessageOf(std::current_exception());
        Utility::LogHashFailure(path, size, entry.Error);
    }
    auto result = entry.Key;
    entries_[path] = std::move(entry);
    co_return result;
}

} // namespace Velmora::Services
