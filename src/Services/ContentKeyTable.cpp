#include "Services/ContentKeyTable.h"

#include "Platform/Async/Awaitables.h"
#include "Platform/Async/WorkerPool.h"
#include "Platform/Storage/StorageFile.h"
#include "Shared/Utility.h"

#include <xxhash.h>

#include <algorithm>
#include <optional>

namespace Velmora::Services {

namespace {

using Shared::Utility;

struct Outcome {
    std::uint64_t Value = 0;
    std::string Error;
};

// One hash of one file on a worker; failures are returned, not logged.
Platform::Task<Outcome> Compute(std::shared_ptr<Platform::Storage::StorageFile> file, std::uint64_t size, bool whole) {
    Outcome outcome;
    try {
        auto stream = co_await file->OpenReadAsync();
        // Named before the co_await: GCC 12 destroys a capturing lambda written inside it twice.
        auto work = [stream, size, whole] {
            auto value = whole ? Utility::ComputeWholeContentHash(*stream, size) : Utility::ComputeSampledHash(*stream, size);
            stream->Close();
            return value;
        };
        outcome.Value = co_await Platform::RunOnWorker(std::move(work));
    } catch (const std::exception& e) {
        outcome.Error = e.what();
    } catch (...) {
        outcome.Error = "Unknown error";
    }
    if (outcome.Error.empty() && outcome.Value == 0) outcome.Error = "No hash could be computed.";
    co_return outcome;
}

// Runs the jobs with a bounded number in flight (each holds an open file) and returns their
// outcomes in job order.
Platform::Task<std::vector<Outcome>> ComputeAll(const std::vector<ContentKeyTable::Candidate>& jobs, bool whole) {
    std::vector<Outcome> outcomes(jobs.size());
    const std::size_t window = std::max<std::size_t>(8, 4 * Platform::WorkerPool::ThreadCount());
    for (std::size_t start = 0; start < jobs.size(); start += window) {
        auto end = std::min(jobs.size(), start + window);
        std::vector<Platform::Task<Outcome>> running;
        running.reserve(end - start);
        for (auto i = start; i < end; ++i) running.push_back(Compute(jobs[i].File, jobs[i].Size, whole));
        for (auto i = start; i < end; ++i) outcomes[i] = co_await std::move(running[i - start]);
    }
    co_return outcomes;
}

} // namespace

std::uint64_t ContentKeyTable::UniqueKey(std::uint64_t fingerprint, std::uint64_t size) {
    std::uint8_t bytes[8];
    for (int i = 0; i < 8; ++i) bytes[i] = static_cast<std::uint8_t>(fingerprint >> (8 * i));
    auto key = XXH3_64bits_withSeed(bytes, sizeof bytes, size ^ 0x9E3779B97F4A7C15ULL);
    return key == 0 ? 1 : key;
}

ContentKeyTable::Stamp ContentKeyTable::StampOf(const Platform::Storage::ItemStatus& status) {
    return Stamp{status.Size, status.ModifiedNanoseconds, status.ChangedNanoseconds};
}

void ContentKeyTable::Clear() {
    entries_.clear();
    buckets_.clear();
}

Platform::Task<void> ContentKeyTable::Prepare(std::vector<Candidate> candidates) {
    // Only sizes met more than once can pair; a path met twice is one file.
    std::unordered_map<std::uint64_t, std::size_t> perSize;
    std::vector<Candidate> unique;
    {
        std::unordered_map<std::string, bool> seen;
        for (auto& c : candidates)
            if (!entries_.contains(c.File->Path()) && seen.emplace(c.File->Path(), true).second) unique.push_back(c);
    }
    for (const auto& c : unique) ++perSize[c.Size];
    std::vector<Candidate> jobs;
    for (const auto& c : unique)
        if (perSize[c.Size] > 1) jobs.push_back(c);

    auto fingerprints = co_await ComputeAll(jobs, false);

    // Group by (size, fingerprint); groups of two or more need whole-content keys.
    std::map<std::pair<std::uint64_t, std::uint64_t>, std::vector<std::size_t>> groups;
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        auto& entry = entries_[jobs[i].File->Path()];
        entry.Size = jobs[i].Size;
        // The status seen before the file was read: any later change shows against it.
        entry.When = StampOf(jobs[i].File->StatusWhenMade());
        if (!fingerprints[i].Error.empty()) {
            entry.Error = fingerprints[i].Error;
            continue;
        }
        groups[{jobs[i].Size, fingerprints[i].Value}].push_back(i);
    }
    std::vector<Candidate> wholeJobs;
    std::vector<std::size_t> wholeOf;
    for (const auto& [key, members] : groups) {
        const auto [size, fingerprint] = key;
        if (members.size() == 1) {
            buckets_[key] = Bucket::Unique;
            entries_[jobs[members[0]].File->Path()].Key = UniqueKey(fingerprint, size);
            continue;
        }
        buckets_[key] = Bucket::Whole;
        for (auto i : members) {
            if (Utility::SampledHashIsWholeContent(size)) {
                entries_[jobs[i].File->Path()].Key = fingerprint;
            } else {
                wholeJobs.push_back(jobs[i]);
                wholeOf.push_back(i);
            }
        }
    }
    auto wholeKeys = co_await ComputeAll(wholeJobs, true);
    for (std::size_t k = 0; k < wholeJobs.size(); ++k) {
        auto& entry = entries_[wholeJobs[k].File->Path()];
        if (wholeKeys[k].Error.empty())
            entry.Key = wholeKeys[k].Value;
        else
            entry.Error = wholeKeys[k].Error;
    }
}

Platform::Task<std::uint64_t> ContentKeyTable::KeyOf(std::shared_ptr<Platform::Storage::StorageFile> file, std::uint64_t size) {
    std::optional<Stamp> now;
    try {
        now = StampOf(Platform::Storage::ReadItemStatus(file->Path()));
    } catch (const std::exception&) {
        // Gone or unreadable now: computed below, which logs the failure.
    }
    auto it = entries_.find(file->Path());
    if (it != entries_.end() && it->second.Size == size && now && it->second.When == *now) {
        auto& entry = it->second;
        if (!entry.Error.empty()) {
            if (!entry.Logged) Utility::LogHashFailure(file->Path(), size, entry.Error);
            entry.Logged = true;
            co_return 0;
        }
        co_return entry.Key;
    }

    // Not prepared (created or changed since the walk began): computed now, logging its own
    // failures, and fitted to the keys already handed out.
    Entry entry;
    entry.Size = size;
    entry.When = now.value_or(Stamp{});
    entry.Logged = true;
    auto fingerprint = co_await Utility::GetHash(file, size);
    if (fingerprint == 0) {
        entry.Error = "No hash could be computed.";
    } else {
        auto key = std::make_pair(size, fingerprint);
        auto bucket = buckets_.find(key);
        if (bucket == buckets_.end()) {
            buckets_[key] = Bucket::Unique;
            entry.Key = UniqueKey(fingerprint, size);
        } else if (bucket->second == Bucket::Whole) {
            entry.Key = Utility::SampledHashIsWholeContent(size) ? fingerprint : co_await Utility::GetWholeContentHash(file, size);
        } else {
            // Another file already holds this fingerprint's single key (and may be stored
            // with it), so this one cannot be told apart safely: it stays unmatched.
            entry.Key = 0;
        }
    }
    auto result = entry.Key;
    entries_[file->Path()] = std::move(entry);
    co_return result;
}

} // namespace Velmora::Services
