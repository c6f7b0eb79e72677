#include "Services/ContentKeyTable.h"

#include "Platform/Async/Awaitables.h"
#include "Platform/Async/Dispatcher.h"
#include "Platform/Async/WorkerPool.h"
#include "Platform/Storage/StorageFile.h"
#include "Shared/Utility.h"

#include <xxhash.h>

#include <algorithm>
#include <atomic>
#include <coroutine>
#include <cstring>
#include <mutex>
#include <string_view>

namespace Velmora::Services {

namespace {

using Shared::Utility;
using Stamp = ContentHasher::Stamp;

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

// What the workers and the UI thread share. Members and jobs are fixed when the workers
// start; a member's results are written by the worker running its job and read on the UI
// thread once the job is marked done.
struct ContentKeyTable::Pipeline {
    struct Member {
        std::shared_ptr<Platform::Storage::StorageFile> File;
        std::uint64_t Size = 0;
        std::size_t Job = 0;
        Stamp When;
        std::uint64_t Fingerprint = 0;
        bool Fingerprinted = false;
        ContentHasher::Digest Digest{};
        bool HasDigest = false;
        std::string Error;
    };
    struct Job {
        std::uint64_t Size = 0;
        std::vector<std::size_t> Members;
        bool Done = false;      // under mutex
        bool Finalized = false; // UI thread only
        std::coroutine_handle<> Waiter;
    };

    std::vector<Member> members;
    std::vector<Job> jobs;
    std::unordered_map<std::string, std::size_t> memberOfPath;
    std::atomic<std::size_t> next{0};
    std::atomic<bool> stop{false};
    Platform::IDispatcher* dispatcher = nullptr;

    mutable std::mutex mutex;
    int running = 0;
    std::vector<std::coroutine_handle<>> drainWaiters;

    void Resume(std::coroutine_handle<> h) const {
        dispatcher->Post([h] { h.resume(); });
    }

    void Run(Job& job, ContentHasher& hasher) {
        const bool digestOnly = ContentHasher::DigestOnly(job.Size);
        for (auto index : job.Members) {
            if (stop.load(std::memory_order_relaxed)) return;
            auto& m = members[index];
            try {
                auto file = ContentHasher::Open(m.File->Path());
                m.When = file.When();
                if (digestOnly) {
                    m.Digest = hasher.WholeDigest(file, m.Size, &stop);
                    m.HasDigest = true;
                } else {
                    m.Fingerprint = hasher.Fingerprint(file, m.Size);
                    m.Fingerprinted = true;
                }
            } catch (...) {
                m.Error = MessageOf(std::current_exception());
            }
        }
        if (digestOnly) return;
        // Only files whose fingerprint another file of the size shares are read in full.
        for (auto index : job.Members) {
            auto& m = members[index];
            if (!m.Fingerprinted) continue;
            bool shared = std::any_of(job.Members.begin(), job.Members.end(), [&](std::size_t other) {
                return other != index && members[other].Fingerprinted && members[other].Fingerprint == m.Fingerprint;
            });
            if (!shared) continue;
            if (stop.load(std::memory_order_relaxed)) return;
            try {
                auto file = ContentHasher::Open(m.File->Path());
                m.When = file.When(); // the digest speaks for the file as it is now
                m.Digest = hasher.WholeDigest(file, m.Size, &stop);
                m.HasDigest = true;
            } catch (...) {
                m.Error = MessageOf(std::current_exception());
            }
        }
    }

    // One worker: takes the next job until none is left or the table stops.
    void Drain() {
        ContentHasher hasher;
        for (;;) {
            if (stop.load(std::memory_order_relaxed)) break;
            auto j = next.fetch_add(1);
            if (j >= jobs.size()) break;
            Run(jobs[j], hasher);
            std::coroutine_handle<> waiter;
            {
                std::lock_guard lock(mutex);
                if (stop.load(std::memory_order_relaxed)) break; // an unfinished job stays not done
                jobs[j].Done = true;
                waiter = std::exchange(jobs[j].Waiter, {});
            }
            if (waiter) Resume(waiter);
        }
        std::vector<std::coroutine_handle<>> wake;
        {
            std::lock_guard lock(mutex);
            if (--running == 0) {
                // Nothing more will finish: whoever still waits is let go.
                wake = std::move(drainWaiters);
                drainWaiters.clear();
                for (auto& job : jobs)
                    if (job.Waiter) wake.push_back(std::exchange(job.Waiter, {}));
            }
        }
        for (auto h : wake) Resume(h);
    }
};

struct ContentKeyTable::JobAwaiter {
    std::shared_ptr<Pipeline> p;
    std::size_t job;
    bool await_ready() const {
        std::lock_guard lock(p->mutex);
        return p->jobs[job].Done || p->running == 0;
    }
    bool await_suspend(std::coroutine_handle<> h) const {
        std::lock_guard lock(p->mutex);
        if (p->jobs[job].Done || p->running == 0) return false;
        p->jobs[job].Waiter = h;
        return true;
    }
    bool await_resume() const {
        std::lock_guard lock(p->mutex);
        return p->jobs[job].Done;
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

std::size_t ContentKeyTable::DigestHash::operator()(const ContentHasher::Digest& d) const noexcept {
    return static_cast<std::size_t>(DefaultProposal(d));
}

ContentKeyTable::ContentKeyTable(KeyProposal proposal)
    : proposal_(proposal ? std::move(proposal) : KeyProposal(&DefaultProposal)) {}

ContentKeyTable::~ContentKeyTable() { Stop(); }

void ContentKeyTable::Stop() {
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

void ContentKeyTable::Clear() {
    Stop();
    pipeline_.reset();
    entries_.clear();
    buckets_.clear();
    keyOfDigest_.clear();
    takenKeys_.clear();
}

std::uint64_t ContentKeyTable::FreshKey(std::uint64_t proposal) {
    // 0 means "no key"; a key taken by another file or digest moves on to the next.
    for (auto key = proposal;; ++key) {
        if (key != 0 && takenKeys_.insert(key).second) return key;
    }
}

std::uint64_t ContentKeyTable::KeyForDigest(const ContentHasher::Digest& digest) {
    auto it = keyOfDigest_.find(digest);
    if (it != keyOfDigest_.end()) return it->second;
    auto key = FreshKey(proposal_(digest));
    keyOfDigest_.emplace(digest, key);
    return key;
}

// The jobs of the candidates; runs on a worker (it touches nothing but its arguments).
std::shared_ptr<ContentKeyTable::Pipeline> ContentKeyTable::Plan(std::vector<Candidate> candidates) {
    auto p = std::make_shared<Pipeline>();

    // Only sizes met more than once can pair; a path met twice is one file.
    std::unordered_map<std::uint64_t, std::size_t> perSize;
    {
        // The paths stay with their files until the end of this block.
        std::unordered_set<std::string_view> seen;
        seen.reserve(candidates.size());
        std::vector<Candidate> unique;
        unique.reserve(candidates.size());
        for (auto& c : candidates)
            if (seen.insert(c.File->Path()).second) unique.push_back(std::move(c));
        candidates = std::move(unique);
    }
    for (const auto& c : candidates) ++perSize[c.Size];

    // A job is made when the size's second file comes up, so jobs are in order of need.
    constexpr std::size_t NoJob = static_cast<std::size_t>(-1);
    std::unordered_map<std::uint64_t, std::pair<std::size_t, std::size_t>> firstAndJob; // size → (first member, job)
    for (auto& c : candidates) {
        if (perSize[c.Size] < 2) continue;
        auto index = p->members.size();
        p->memberOfPath.emplace(c.File->Path(), index);
        Pipeline::Member member;
        member.File = std::move(c.File);
        member.Size = c.Size;
        auto [it, first] = firstAndJob.try_emplace(member.Size, index, NoJob);
        if (!first) {
            if (it->second.second == NoJob) {
                it->second.second = p->jobs.size();
                p->jobs.emplace_back();
                p->jobs.back().Size = member.Size;
                p->jobs.back().Members.push_back(it->second.first);
                p->members[it->second.first].Job = it->second.second;
            }
            member.Job = it->second.second;
            p->jobs[member.Job].Members.push_back(index);
        }
        p->members.push_back(std::move(member));
    }
    return p;
}

Platform::Task<void> ContentKeyTable::Start(std::vector<Candidate> candidates) {
    Clear();
    // Planned off the UI thread: for a large scan this is tens of milliseconds of work.
    auto plan = [candidates = std::move(candidates)]() mutable { return Plan(std::move(candidates)); };
    auto p = co_await Platform::RunOnWorker(std::move(plan));
    p->dispatcher = &Platform::Dispatcher::Current();
    pipeline_ = p;
    if (p->jobs.empty()) co_return;

    // One thread of the pool stays free for the walk's own file work.
    auto workers = std::max(1u, Platform::WorkerPool::ThreadCount() - 1);
    workers = static_cast<unsigned>(std::min<std::size_t>(workers, p->jobs.size()));
    p->running = static_cast<int>(workers);
    for (unsigned i = 0; i < workers; ++i) {
        p->dispatcher->BeginBackgroundWork();
        Platform::WorkerPool::Submit([p] {
            p->Drain();
            p->dispatcher->EndBackgroundWork();
        });
    }
}

void ContentKeyTable::Finalize(std::size_t jobIndex) {
    auto& p = *pipeline_;
    auto& job = p.jobs[jobIndex];
    job.Finalized = true;
    const bool digestOnly = ContentHasher::DigestOnly(job.Size);
    std::unordered_map<std::uint64_t, std::size_t> holders;
    if (!digestOnly)
        for (auto index : job.Members)
            if (p.members[index].Fingerprinted) ++holders[p.members[index].Fingerprint];
    for (auto index : job.Members) {
        auto& m = p.members[index];
        Entry entry;
        entry.When = m.When;
        entry.Size = m.Size;
        if (!digestOnly && m.Fingerprinted) {
            bool unique = holders[m.Fingerprint] == 1;
            buckets_[{m.Size, m.Fingerprint}] = unique ? Bucket::Unique : Bucket::Whole;
            if (unique) {
                entry.Key = FreshKey(UniqueProposal(m.Fingerprint, m.Size));
                entries_[m.File->Path()] = std::move(entry);
                continue;
            }
        }
        if (!m.Error.empty())
            entry.Error = m.Error;
        else
            entry.Key = KeyForDigest(m.Digest);
        entries_[m.File->Path()] = std::move(entry);
    }
}

Platform::Task<std::uint64_t> ContentKeyTable::KeyOf(std::shared_ptr<Platform::Storage::StorageFile> file,
                                                     std::uint64_t size, std::optional<Stamp> now) {
    const auto& path = file->Path();
    auto it = entries_.find(path);
    if (it == entries_.end() && pipeline_) {
        auto p = pipeline_;
        auto member = p->memberOfPath.find(path);
        if (member != p->memberOfPath.end()) {
            auto job = p->members[member->second].Job;
            JobAwaiter done{p, job};
            if (!co_await done) co_return 0; // stopped before this file was read
            if (pipeline_ != p) co_return 0;  // cleared meanwhile
            if (!p->jobs[job].Finalized) Finalize(job);
            it = entries_.find(path);
        }
    }
    if (!now) {
        auto read = [path] { return StampOf(Platform::Storage::ReadItemStatus(path)); };
        try {
            now = co_await Platform::RunOnWorker(std::move(read));
        } catch (const std::exception&) {
            // Gone or unreadable now: computed below, which logs the failure.
        }
    }
    if (it != entries_.end() && it->second.Size == size && now && it->second.When == *now) {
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
        if (outcome.Digest) {
            entry.Key = KeyForDigest(*outcome.Digest);
        } else {
            auto bucketKey = std::make_pair(size, outcome.Fingerprint);
            auto bucket = buckets_.find(bucketKey);
            if (bucket == buckets_.end()) {
                buckets_[bucketKey] = Bucket::Unique;
                entry.Key = FreshKey(UniqueProposal(outcome.Fingerprint, size));
            } else if (bucket->second == Bucket::Whole) {
                auto whole = [path, size] {
                    ContentHasher hasher;
                    auto opened = ContentHasher::Open(path);
                    return std::make_pair(opened.When(), hasher.WholeDigest(opened, size));
                };
                auto [when, digest] = co_await Platform::RunOnWorker(std::move(whole));
                entry.When = when;
                entry.Key = KeyForDigest(digest);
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
