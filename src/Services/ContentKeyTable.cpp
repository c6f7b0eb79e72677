#include "Services/ContentKeyTable.h"

#include "Platform/Async/Awaitables.h"
#include "Platform/Async/Dispatcher.h"
#include "Platform/Async/WorkerPool.h"
#include "Platform/Storage/StorageFile.h"
#include "Platform/Storage/StorageFileQueryResult.h"
#include "Shared/Utility.h"

#include <xxhash.h>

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
            if (key != 0 && taken.insert(key).second) return key;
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
    std::unordered_set<std::uint64_t> taken;
};

// What the workers and the UI thread share. Members and jobs are fixed when the workers
// start. The workers share out each job's members in chunks: first the fingerprints, then
// the digests of the members whose fingerprint another member shares; a file larger than
// one digest piece is shared out piece by piece. A member's results are written by the
// worker of its chunk and read on the UI thread once its job is done.
struct ContentKeyTable::Pipeline {
    // One file to key, by its place among its query's files; its size is its job's.
    struct Member {
        Stamp When;
        std::uint64_t Fingerprint = 0;
        std::uint64_t Key = 0;
        std::unique_ptr<std::string> Error;
        std::uint32_t Query = 0;
        std::uint32_t Index = 0;
        std::uint32_t Job = 0;
        bool Fingerprinted = false;
        bool Digested = false; // its fingerprint is shared, so it is keyed by its digest
        bool Logged = false;
    };
    // Every file of a large scan may be a member: keep it small.
    static_assert(sizeof(Member) <= 64);
    struct Job {
        std::uint64_t Size = 0;
        std::vector<std::uint32_t> Members;
        // Under mutex: the stage (0 fingerprints, 1 sorting out, 2 digests, 3 done), the
        // members of the stage handed out and finished.
        int Stage = 0;
        std::size_t Claimed = 0;
        std::size_t Finished = 0;
        std::vector<std::uint32_t> ToDigest;
        // The digest stage's units: Pieces per member of ToDigest, in order.
        std::uint64_t Pieces = 1;
        std::vector<ContentHasher::Digest> Digests; // one per unit, until keyed
        // For members read in pieces: what each piece's read saw, until keyed.
        std::vector<Stamp> PieceWhen;
        std::vector<std::unique_ptr<std::string>> PieceError;
        std::atomic<std::uint64_t> BytesDigested{0};
        std::coroutine_handle<> Waiter;
        std::size_t Chunks = 0;
        std::vector<std::thread::id> Threads;
        std::size_t LastCandidate = 0; // walk position of its last file among the candidates
        // Set once the members have their keys (after Stage 3), read without the lock.
        std::atomic<bool> Keyed{false};
        bool Done() const { return Stage == 3; }
    };
    struct Claim {
        std::size_t Job = 0;
        int Stage = 0;
        std::size_t Begin = 0, End = 0;
    };

    std::vector<Member> members;
    std::vector<Job> jobs;
    // The queries' files; each query's places start at its firstAt in memberAt, which holds
    // the member of every place (None for files not planned).
    std::vector<std::shared_ptr<const Platform::Storage::FoundFiles>> found;
    std::vector<std::size_t> firstAt;
    std::vector<std::uint32_t> memberAt;
    std::size_t lastQuery = 0; // UI thread only: where Find looks first
    std::unordered_map<std::uint64_t, std::uint32_t> jobOfSize;
    std::shared_ptr<Keys> keys;
    std::atomic<bool> stop{false};
    std::atomic<std::uint64_t> lookups{0};
    std::size_t candidateCount = 0;
    Platform::IDispatcher* dispatcher = nullptr;

    mutable std::mutex mutex;
    std::condition_variable moreWork;
    // Jobs from nextFresh on were never handed out; open holds, in job order, the earlier
    // ones with pieces of their current stage left to hand out; unsettled counts the jobs
    // handed out that may still bring work (not done, and not with every digest handed out).
    std::size_t nextFresh = 0;
    std::vector<std::size_t> open;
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

    std::string PathOf(const Member& m) const { return found[m.Query]->PathAt(m.Index); }

    void Resume(std::coroutine_handle<> h) const {
        dispatcher->Post([h] { h.resume(); });
    }

    // Small chunks for the fingerprints (two short reads each); digests by bytes, so a
    // large file is one chunk, and a file of several pieces one piece.
    static std::size_t ChunkOf(const Job& job) {
        if (job.Stage == 0) return 64;
        if (job.Pieces > 1) return 1;
        return std::clamp<std::size_t>((std::size_t{4} << 20) / std::max<std::uint64_t>(job.Size, 1), 1, 64);
    }
    static std::size_t UnitsOf(const Job& job) {
        return job.Stage == 0 ? job.Members.size() : job.Stage == 2 ? job.ToDigest.size() * job.Pieces : 0;
    }

    // Under mutex: the next piece of work in the order of need, if any is free now.
    std::optional<Claim> TakeLocked() {
        std::size_t j = 0;
        if (!open.empty()) {
            j = open.front();
        } else if (nextFresh < jobs.size()) {
            j = nextFresh++;
            ++unsettled;
            open.push_back(j);
        } else {
            return std::nullopt;
        }
        auto& job = jobs[j];
        const std::size_t total = UnitsOf(job);
        Claim c{j, job.Stage, job.Claimed, std::min(total, job.Claimed + ChunkOf(job))};
        job.Claimed = c.End;
        if (job.Claimed >= total) {
            open.erase(open.begin());
            if (job.Stage == 2) --unsettled; // the rest of it is running
        }
        ++job.Chunks;
        auto self = std::this_thread::get_id();
        if (std::find(job.Threads.begin(), job.Threads.end(), self) == job.Threads.end()) job.Threads.push_back(self);
        return c;
    }
    // Under mutex: nothing is left to hand out and no stage still running can bring more.
    bool SettledLocked() const { return nextFresh >= jobs.size() && unsettled == 0; }

    void DigestOne(Member& m, std::uint64_t size, ContentHasher& hasher, ContentHasher::Digest* out,
                   std::atomic<std::uint64_t>* bytes) {
        try {
            auto file = ContentHasher::Open(PathOf(m));
            m.When = file.When(); // the last read speaks for the file as it is now
            *out = hasher.WholeDigest(file, size, &stop, bytes);
        } catch (...) {
            m.Error = std::make_unique<std::string>(MessageOf(std::current_exception()));
        }
    }

    // One piece of a member read in pieces; each piece may be read on another worker, so
    // what it saw is kept apart until the job is keyed.
    void ReadPiece(Job& job, std::size_t unit, ContentHasher& hasher) {
        const auto& m = members[job.ToDigest[unit / job.Pieces]];
        try {
            auto file = ContentHasher::Open(PathOf(m));
            job.PieceWhen[unit] = file.When();
            job.Digests[unit] = hasher.PieceDigest(file, job.Size, unit % job.Pieces, &stop, &job.BytesDigested);
        } catch (...) {
            job.PieceError[unit] = std::make_unique<std::string>(MessageOf(std::current_exception()));
        }
    }

    // The fingerprints of members begin to end of a job, a few files at a time: each is
    // opened and its samples asked for before the first is read, so a cold drive has
    // several reads to do at once instead of one per worker.
    bool Fingerprints(Job& job, std::size_t begin, std::size_t end, ContentHasher& hasher) {
        constexpr std::size_t Ahead = 16; // open files per worker
        std::array<std::optional<ContentHasher::File>, Ahead> opened;
        for (auto group = begin; group < end; group += Ahead) {
            const auto last = std::min(end, group + Ahead);
            for (auto i = group; i < last; ++i) {
                if (stop.load(std::memory_order_relaxed)) return false;
                auto& m = members[job.Members[i]];
                try {
                    auto& file = opened[i - group].emplace(ContentHasher::Open(PathOf(m)));
                    m.When = file.When();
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
                    m.Fingerprint = hasher.Fingerprint(*file, job.Size);
                    m.Fingerprinted = true;
                } catch (...) {
                    m.Error = std::make_unique<std::string>(MessageOf(std::current_exception()));
                }
                file.reset();
            }
        }
        return true;
    }

    // Runs one chunk; false when the table stopped meanwhile (the chunk is left unfinished).
    bool RunChunk(const Claim& c, ContentHasher& hasher) {
        auto& job = jobs[c.Job];
        if (c.Stage == 0) {
            // Files too short for the samples are keyed by their digest alone.
            if (ContentHasher::DigestOnly(job.Size)) return !stop.load(std::memory_order_relaxed);
            return Fingerprints(job, c.Begin, c.End, hasher);
        }
        for (auto i = c.Begin; i < c.End; ++i) {
            if (stop.load(std::memory_order_relaxed)) return false;
            if (job.Pieces > 1) {
                ReadPiece(job, i, hasher);
            } else {
                auto& m = members[job.ToDigest[i]];
                DigestOne(m, job.Size, hasher, &job.Digests[i], &job.BytesDigested);
            }
        }
        return true;
    }

    // The worker that finished a job's fingerprints picks out the members to digest: a
    // fingerprint held by two or more members is counted once per member in one map.
    void SortOut(Job& job) {
        if (ContentHasher::DigestOnly(job.Size)) {
            job.ToDigest = job.Members;
        } else {
            std::unordered_map<std::uint64_t, std::uint32_t> holders;
            holders.reserve(job.Members.size());
            for (auto index : job.Members)
                if (members[index].Fingerprinted) ++holders[members[index].Fingerprint];
            for (auto index : job.Members) {
                auto& m = members[index];
                if (!m.Fingerprinted) continue;
                if (holders.find(m.Fingerprint)->second > 1) job.ToDigest.push_back(index);
            }
            lookups.fetch_add(2 * job.Members.size(), std::memory_order_relaxed);
        }
        job.Pieces = ContentHasher::PieceCount(job.Size);
        job.Digests.resize(job.ToDigest.size() * job.Pieces);
        if (job.Pieces > 1) {
            job.PieceWhen.resize(job.Digests.size());
            job.PieceError.resize(job.Digests.size());
        }
    }

    // A member read in pieces: its digest from theirs, or the failure of one of them; the
    // pieces must all have seen the file as it was when the first was opened.
    void Combine(Job& job, std::size_t i) {
        auto& m = members[job.ToDigest[i]];
        const auto first = i * job.Pieces;
        for (auto u = first; u < first + job.Pieces; ++u) {
            if (job.PieceError[u]) {
                m.Error = std::move(job.PieceError[u]);
                return;
            }
            if (!(job.PieceWhen[u] == job.PieceWhen[first])) {
                m.Error = std::make_unique<std::string>("The file changed while it was read.");
                return;
            }
        }
        m.When = job.PieceWhen[first];
        try {
            job.Digests[i] = ContentHasher::Combined(job.Size, &job.Digests[first], job.Pieces);
        } catch (...) {
            m.Error = std::make_unique<std::string>(MessageOf(std::current_exception()));
        }
    }

    // Gives every member of a finished job its key, on the worker that finished it.
    void KeyJob(Job& job) {
        if (job.Pieces > 1) {
            for (std::size_t i = 0; i < job.ToDigest.size(); ++i) Combine(job, i);
            std::vector<Stamp>().swap(job.PieceWhen);
            std::vector<std::unique_ptr<std::string>>().swap(job.PieceError);
        }
        std::lock_guard lock(keys->mutex);
        for (std::size_t i = 0; i < job.ToDigest.size(); ++i) {
            auto& m = members[job.ToDigest[i]];
            m.Digested = true;
            if (!m.Error) m.Key = keys->ForDigest(job.Digests[i]);
        }
        for (auto index : job.Members) {
            auto& m = members[index];
            if (m.Digested || m.Error || !m.Fingerprinted) continue;
            m.Key = keys->Fresh(UniqueProposal(m.Fingerprint, job.Size));
        }
        std::vector<ContentHasher::Digest>().swap(job.Digests);
    }

    // One worker: takes the next free chunk until no work is left or the table stops.
    void Drain() {
        ContentHasher hasher;
        std::unique_lock lock(mutex);
        while (!stop.load(std::memory_order_relaxed)) {
            auto claim = TakeLocked();
            if (!claim) {
                if (SettledLocked()) break;
                // Another worker is finishing a stage that may bring more chunks.
                moreWork.wait_for(lock, std::chrono::milliseconds(5));
                continue;
            }
            lock.unlock();
            bool ran = RunChunk(*claim, hasher);
            lock.lock();
            if (!ran) break;
            auto& job = jobs[claim->Job];
            job.Finished += claim->End - claim->Begin;
            if (job.Finished < UnitsOf(job)) continue;
            bool toKey = claim->Stage == 2;
            if (claim->Stage == 0) {
                job.Stage = 1;
                lock.unlock();
                SortOut(job);
                lock.lock();
                job.Stage = 2;
                job.Claimed = job.Finished = 0;
                toKey = job.ToDigest.empty();
                if (!toKey) {
                    open.insert(std::lower_bound(open.begin(), open.end(), claim->Job), claim->Job);
                    moreWork.notify_all();
                    continue;
                }
                --unsettled; // keyed right here
            }
            if (toKey) {
                lock.unlock();
                KeyJob(job);
                lock.lock();
                if (stop.load(std::memory_order_relaxed)) break; // an unfinished job stays not done
                job.Stage = 3;
                job.Keyed.store(true, std::memory_order_release);
                if (auto waiter = std::exchange(job.Waiter, {})) Resume(waiter);
            }
        }
        if (--running == 0) {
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

struct ContentKeyTable::JobAwaiter {
    std::shared_ptr<Pipeline> p;
    std::size_t job;
    bool await_ready() const {
        std::lock_guard lock(p->mutex);
        return p->jobs[job].Done() || p->running == 0;
    }
    bool await_suspend(std::coroutine_handle<> h) const {
        std::lock_guard lock(p->mutex);
        if (p->jobs[job].Done() || p->running == 0) return false;
        p->jobs[job].Waiter = h;
        return true;
    }
    bool await_resume() const {
        std::lock_guard lock(p->mutex);
        return p->jobs[job].Done();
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

ContentKeyTable::ContentKeyTable(KeyProposal proposal)
    : keys_(std::make_shared<Keys>(proposal ? std::move(proposal) : KeyProposal(&DefaultProposal))) {}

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
    for (const auto& job : pipeline_->jobs) {
        s.MostChunks = std::max(s.MostChunks, job.Chunks);
        s.MostThreads = std::max(s.MostThreads, job.Threads.size());
    }
    return s;
}

bool ContentKeyTable::HasPlannedWork() const { return pipeline_ && !pipeline_->jobs.empty(); }

std::optional<ContentKeyTable::Waiting> ContentKeyTable::WaitingOn() const {
    if (!waitingJob_ || !pipeline_ || pipeline_->candidateCount == 0 || *waitingJob_ >= pipeline_->jobs.size())
        return std::nullopt;
    std::lock_guard lock(pipeline_->mutex);
    const auto& job = pipeline_->jobs[*waitingJob_];
    if (job.Done()) return std::nullopt;
    // The fingerprints count for the first half, the digests for the second.
    double done = 0;
    if (job.Stage == 0)
        done = 0.5 * static_cast<double>(job.Finished) / static_cast<double>(std::max<std::size_t>(1, job.Members.size()));
    else if (job.Stage == 2)
        // By bytes: one large file moves it on as it is read.
        done = 0.5 + 0.5 * std::min(1.0, static_cast<double>(job.BytesDigested.load(std::memory_order_relaxed)) /
                                             std::max(1.0, static_cast<double>(job.ToDigest.size()) * static_cast<double>(job.Size)));
    else
        done = 0.5;
    return Waiting{done, static_cast<double>(job.LastCandidate + 1) / static_cast<double>(pipeline_->candidateCount)};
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
    waitingJob_.reset();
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
        member.Query = c.Query;
        member.Index = c.Index;
        if (info.First == None) {
            info.First = index;
        } else {
            if (info.Job == None) {
                info.Job = jobsMade++;
                auto& job = p->jobs[info.Job];
                job.Size = c.Size;
                job.Members.reserve(info.Count);
                job.Members.push_back(info.First);
                p->members[info.First].Job = info.Job;
                p->jobOfSize.emplace(c.Size, info.Job);
            }
            member.Job = info.Job;
            p->jobs[info.Job].Members.push_back(index);
            p->jobs[info.Job].LastCandidate = position;
        }
        slot = index;
        p->members.push_back(std::move(member));
    }
    p->found = std::move(found);
    return p;
}

Platform::Task<void> ContentKeyTable::Start(std::vector<std::shared_ptr<const Platform::Storage::FoundFiles>> found,
                                            std::vector<Candidate> candidates) {
    Clear();
    planning_ = std::make_shared<std::atomic<bool>>(false);
    // Planned off the UI thread: for a large scan this is tens of milliseconds of work.
    auto plan = [found = std::move(found), candidates = std::move(candidates), stop = planning_]() mutable {
        return Plan(std::move(found), std::move(candidates), *stop);
    };
    auto p = co_await Platform::RunOnWorker(std::move(plan));
    p->dispatcher = &Platform::Dispatcher::Current();
    p->keys = keys_;
    pipeline_ = p;
    if (p->jobs.empty()) co_return;

    // One thread of the pool stays free for the walk's own file work.
    auto workers = std::max(1u, Platform::WorkerPool::ThreadCount() - 1);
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
            JobAwaiter done{held, job};
            waitingJob_ = job;
            const bool finished = co_await done;
            waitingJob_.reset();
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
    if (!pipeline_->jobs[member.Job].Keyed.load(std::memory_order_acquire)) return std::nullopt;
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
    JobAwaiter done{p, job->second};
    if (!co_await done) co_return std::nullopt;
    for (auto index : p->jobs[job->second].Members) {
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
