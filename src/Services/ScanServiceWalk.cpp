#include "Services/ScanService.h"

#include "Interfaces/IJQSettingsContextService.h"
#include "Platform/Async/Awaitables.h"
#include "Platform/Async/Dispatcher.h"
#include "Platform/Async/WorkerPool.h"
#include "Platform/Log.h"
#include "Platform/Mvvm/ServiceCollection.h"
#include "Platform/Storage/FutureAccessList.h"
#include "Platform/Storage/StorageErrors.h"
#include "Platform/Storage/StorageFile.h"
#include "Platform/Storage/StorageFileQueryResult.h"
#include "Platform/Storage/StorageFolder.h"
#include "Services/ScanFailure.h"
#include "Shared/Constants.h"
#include "Shared/OrdinalIgnoreCaseComparer.h"

#include <cerrno>
#include <chrono>
#include <cmath>
#include <functional>
#include <malloc.h>
#include <set>
#include <string_view>
#include <unordered_set>
#include <stdexcept>

namespace Velmora::Services {

namespace {

using DataModel::Model::SettingsModel;
using Platform::Storage::BasicProperties;
using Platform::Storage::StorageErrorKind;
using Platform::Storage::StorageException;

constexpr std::uint32_t BatchSize = 100;
constexpr std::int32_t SizeRetries = 3;
// Batches that may wait for the store while the walk goes on. A batch's look-ahead then
// starts only after the batch MaxQueuedStores + 2 back has been stored.
constexpr std::size_t MaxQueuedStores = 4;

std::shared_ptr<Interfaces::IJQSettingsContextService> Settings() {
    auto service = Platform::Ioc::Default().GetRequiredService<Interfaces::IJQSettingsContextService>();
    return service;
}

// Runs work on the pool's serial lane, started at once.
Platform::Task<void> OnSerialLane(std::function<void()> work) {
    auto onLane = Platform::RunOnSerialWorker(std::move(work));
    co_await onLane;
}

std::string AlgorithmName(SettingsModel::ScanAlgorithm algorithm) {
    switch (algorithm) {
    case SettingsModel::ScanAlgorithm::SameContent: return "SameContent";
    case SettingsModel::ScanAlgorithm::SameName: return "SameName";
    case SettingsModel::ScanAlgorithm::SameSize: return "SameSize";
    case SettingsModel::ScanAlgorithm::SameNameSize: return "SameNameSize";
    case SettingsModel::ScanAlgorithm::SameAppearance: return "SameAppearance";
    }
    return std::to_string(static_cast<std::int32_t>(algorithm));
}

} // namespace

bool ScanService::OnlineOnly(Platform::Storage::FileAttributes attributes) {
    // Nearly every file has the same attributes: the last answer is kept instead of writing
    // the attribute text for each file.
    thread_local std::optional<std::pair<Platform::Storage::FileAttributes, bool>> last;
    if (!last || last->first != attributes)
        last.emplace(attributes, Platform::Storage::ToString(attributes) == Shared::Constants::CLOUD_ATTRIBUTE);
    return last->second;
}

Platform::Task<std::optional<BasicProperties>> ScanService::GetBasicPropertiesWithRetryAsync(StorageFilePtr file,
                                                                                           std::int32_t maxRetries) {
    // Escaped (only for a failure's lines): a crafted file name must not be able to start a
    // log line of its own.
    const auto path = [&file] { return Platform::Log::Escaped(file->Path()); };
    for (std::int32_t attempt = 0; attempt < maxRetries; ++attempt) {
        std::optional<StorageErrorKind> kind;
        std::string message;
        try {
            co_return co_await file->GetBasicPropertiesAsync();
        } catch (const StorageException& e) {
            kind = e.Kind();
            message = Platform::Log::Escaped(e.what());
        } catch (const std::exception& e) {
            kind = StorageErrorKind::Unexpected;
            message = Platform::Log::Escaped(e.what());
        }
        switch (*kind) {
        case StorageErrorKind::Disconnected:
            Platform::Log::Warning("COM disconnection for file " + path() + ", attempt " + std::to_string(attempt + 1) + "/" +
                                   std::to_string(maxRetries));
            if (attempt < maxRetries - 1) {
                co_await Platform::Delay(100 * (attempt + 1));
                continue;
            }
            Platform::Log::Error("Failed to get properties for " + path() + " after " + std::to_string(maxRetries) +
                                 " attempts: " + message);
            co_return std::nullopt;
        case StorageErrorKind::AccessDenied:
            Platform::Log::Warning("Access denied for file " + path() + ": " + message);
            co_return std::nullopt;
        case StorageErrorKind::NotFound:
            Platform::Log::Warning("File not found " + path() + ": " + message);
            co_return std::nullopt;
        default:
            Platform::Log::Error("Unexpected error getting properties for " + path() + ": " + message);
            co_return std::nullopt;
        }
    }
    co_return std::nullopt;
}

// Every file the walk will reach, with its size, in walk order, so the content keys are
// computed on the workers ahead of the walk. Nothing here is logged or stored: the walk does
// that in its own order, and files this step passes over are left to the walk.
Platform::Task<void> ScanService::StartContentKeys() {
    std::vector<std::pair<std::shared_ptr<const Platform::Storage::FoundFiles>, std::size_t>> perQuery;
    for (auto& [query, count] : QueryList) {
        if (count == 0) continue;
        co_await query->GetItemCountAsync(); // the tree is walked once; this only makes sure
        if (auto found = query->Found()) perQuery.emplace_back(found, std::min<std::size_t>(count, found->Count()));
    }
    // Made and sorted out on a worker: for a large scan this is tens of milliseconds of work.
    // The candidates are places among the queries' files: no file object is made here.
    auto collect = [perQuery, stop = stopRequested_, single = QueryList.size() == 1] {
        std::vector<ContentKeyTable::Candidate> candidates;
        std::size_t total = 0;
        for (const auto& entry : perQuery) total += entry.second;
        candidates.reserve(total);
        std::unordered_set<std::pair<std::uint64_t, std::uint64_t>, FileIdHash> seen;
        if (!single) seen.reserve(total);
        for (std::uint32_t query = 0; query < perQuery.size(); ++query) {
            const auto& [found, count] = perQuery[query];
            for (std::size_t i = 0; i < count; ++i) {
                // A stop (the program closing) need not wait for the rest.
                if (stop->load(std::memory_order_relaxed)) return candidates;
                const auto status = found->StatusAt(i);
                if (OnlineOnly(status.Attributes)) continue;
                if (!single || status.Links != 1)
                    if (status.Inode != 0 && !seen.insert({status.Device, status.Inode}).second) continue;
                candidates.push_back({query, static_cast<std::uint32_t>(i), status.Size});
            }
        }
        return candidates;
    };
    auto candidates = co_await Platform::RunOnWorker(std::move(collect));
    // Stopped meanwhile: no worker is set to read files the walk will not ask for.
    if (StopRequested()) co_return;
    std::vector<std::shared_ptr<const Platform::Storage::FoundFiles>> found;
    for (auto& entry : perQuery) found.push_back(std::move(entry.first));
    co_await contentKeys_.Start(std::move(found), std::move(candidates));
}

ScanService::Forecast ScanService::ForecastPairs(const std::vector<StorageFilePtr>& before,
                                                const std::vector<StorageFilePtr>& next,
                                                const Platform::Storage::FoundFiles* files, std::size_t beforeStart,
                                                std::size_t nextStart, const std::string& token,
                                                SettingsModel::ScanAlgorithm algorithm) {
    using A = SettingsModel::ScanAlgorithm;
    // Which files of the next batch will pair, and with which first file: the walk's own
    // first-seen rule run ahead over the prefetched sizes, from the first-seen maps as they
    // are now through the batch walked before it. A guess that turns out wrong only means
    // the check reads what it needs itself.
    Forecast forecast;
    const bool contentByAppearance = algorithm == A::SameAppearance && !IsImageScanComponent();
    const bool content = algorithm == A::SameContent || contentByAppearance;
    const bool bySize = content || algorithm == A::SameSize;
    const bool byName = algorithm == A::SameName || algorithm == A::SameNameSize;
    if (!bySize && !byName) return forecast;
    // The same rule as the walk's: with one query only a file of several links can come twice.
    const bool anyFileTwice = QueryList.size() > 1;
    std::unordered_map<std::uint64_t, WalkedFile> firstOfSize;
    std::unordered_map<std::string, WalkedFile> firstOfKey; // folded key
    std::unordered_set<std::pair<std::uint64_t, std::uint64_t>, FileIdHash> ids;
    std::unordered_set<WalkedFile, WalkedFileHash> reopening;
    const std::size_t total = before.size() + next.size();
    for (std::size_t i = 0; i < total; ++i) {
        if (StopRequested()) break; // the walk ends at its next file anyway
        const bool walkedFirst = i < before.size(); // the batch before only makes first files
        const auto& file = walkedFirst ? before[i] : next[i - before.size()];
        const WalkedFile here{files, static_cast<std::uint32_t>(walkedFirst ? beforeStart + i : nextStart + (i - before.size()))};
        if (OnlineOnly(file->Attributes())) continue;
        if (auto id = file->FileId(); id.second != 0 && (anyFileTwice || file->StatusWhenMade().Links != 1))
            if (seenFiles_.contains(id) || !ids.insert(id).second) continue;
        const auto size = file->StatusWhenMade().Size;
        std::optional<FirstSeen> first;
        if (bySize) {
            if (auto it = FilesData.find(size); it != FilesData.end()) {
                first = it->second;
            } else if (auto [mine, added] = firstOfSize.try_emplace(size, here); !added) {
                first = FirstSeen{StableToken(token), mine->second};
            } else {
                continue;
            }
        } else {
            auto key = Shared::OrdinalIgnoreCaseComparer::Fold(algorithm == A::SameName ? file->Name()
                                                                                         : std::to_string(size) + file->Name());
            if (auto it = NSHashFilesData.find(key); it != NSHashFilesData.end()) {
                first = it->second;
            } else if (auto [mine, added] = firstOfKey.try_emplace(std::move(key), here); !added) {
                first = FirstSeen{StableToken(token), mine->second};
            } else {
                continue;
            }
        }
        if (walkedFirst) continue;
        if (reopening.insert(first->File).second)
            if (auto folder = walkFolders_.find(first->Token()); folder != walkFolders_.end())
                forecast.Reopen.push_back({folder->second, first->File, first->Path()});
        if (content) forecast.Status.push_back(file->Path());
    }
    return forecast;
}

Platform::Task<ScanService::BatchLookups> ScanService::LookAhead(Forecast forecast) {
    BatchLookups lookups;
    if (forecast.Reopen.empty() && forecast.Status.empty()) co_return lookups;
    struct Found {
        std::vector<BatchLookups::Reopened> reopened;
        std::vector<std::optional<ContentHasher::Stamp>> status;
    };
    auto shared = std::make_shared<const Forecast>(std::move(forecast));
    auto work = [shared, stop = stopRequested_] {
        Found found;
        // The first files came from the walk's own queries, below their folders, so reading
        // their status again (without following a final link) is the whole of reopening them.
        for (const auto& first : shared->Reopen) {
            const auto& path = first.Path;
            BatchLookups::Reopened r;
            // Stopped: nothing more is read; the walk ends before it asks for these.
            if (stop->load(std::memory_order_relaxed)) {
                found.reopened.push_back(std::move(r));
                continue;
            }
            try {
                auto now = Platform::Storage::ReadItemStatus(path, true);
                if (now.IsDirectory) throw Platform::Storage::NotFoundException("'" + path + "' is a folder, not a file.", EISDIR);
                r.File = std::make_shared<Platform::Storage::StorageFile>(path, now);
            } catch (...) {
                r.Error = std::current_exception();
            }
            found.reopened.push_back(std::move(r));
        }
        // Read again, though the enumeration read it: a file swapped since (for a pipe, say)
        // must not be keyed by what it was.
        for (const auto& path : shared->Status) {
            if (stop->load(std::memory_order_relaxed)) {
                found.status.emplace_back(std::nullopt);
                continue;
            }
            try {
                auto s = Platform::Storage::ReadItemStatus(path);
                found.status.emplace_back(ContentHasher::Stamp{s.Size, s.ModifiedNanoseconds, s.ChangedNanoseconds});
            } catch (...) {
                found.status.emplace_back(std::nullopt);
            }
        }
        return found;
    };
    auto found = co_await Platform::RunOnWorker(std::move(work));
    for (std::size_t i = 0; i < shared->Reopen.size(); ++i)
        if (found.reopened[i].File || found.reopened[i].Error)
            lookups.FirstFiles[shared->Reopen[i].File] = std::move(found.reopened[i]);
    for (std::size_t i = 0; i < shared->Status.size(); ++i) lookups.CurrentStatus[shared->Status[i]] = found.status[i];
    co_return lookups;
}

void ScanService::StoreBatch(std::vector<DataModel::Model::FileContentModel> records) {
    auto queue = storeQueue_;
    {
        std::lock_guard lock(queue->Mutex);
        queue->Pending.push_back(std::move(records));
        ++queue->Unstored;
        if (queue->Draining) return; // the store under way takes this batch too
        queue->Draining = true;
    }
    // The batches that came meanwhile are written together, in one transaction, while the
    // walk goes on.
    auto drain = [queue, store = _fileStorageContextService] {
        for (;;) {
            std::vector<std::vector<DataModel::Model::FileContentModel>> batches;
            {
                std::lock_guard lock(queue->Mutex);
                if (queue->Pending.empty()) {
                    queue->Draining = false;
                    return;
                }
                batches.swap(queue->Pending);
            }
            store->AddFileBatches(batches);
            std::lock_guard lock(queue->Mutex);
            queue->Unstored -= batches.size();
        }
    };
    storing_.push_back(OnSerialLane(std::move(drain)));
}

std::size_t ScanService::UnstoredBatches() const {
    std::lock_guard lock(storeQueue_->Mutex);
    return storeQueue_->Unstored;
}

Platform::Task<void> ScanService::FinishStore() {
    while (!storing_.empty()) {
        auto storing = std::move(storing_.front());
        storing_.pop_front();
        co_await storing;
    }
}

void ScanService::Stop() {
    stopRequested_->store(true);
    contentKeys_.Stop();
}

Platform::Task<void> ScanService::ProcessFiles(std::shared_ptr<Platform::IProgress<double>> progress) {
    if (!_fileStorageContextService) throw std::logic_error("Initialize must come first.");
    auto stop = stopRequested_;
    // Read once per scan: the settings cannot change while a scan runs (the navigation pane
    // is disabled meanwhile), and a read per file cost a database query each.
    auto algorithm = Settings()->JQSettings().ScanAlgorithmType;
    Platform::Log::Information("Algo: " + AlgorithmName(algorithm));
    Platform::Log::Information("Total files: " + std::to_string(totalFilesCount_));
    if (totalFilesCount_ == 0) {
        Platform::Log::Warning("No files found to process. Scan completed.");
        if (progress) progress->Report(100.0);
        co_return;
    }

    using A = SettingsModel::ScanAlgorithm;
    const bool appearance = algorithm == A::SameAppearance && IsImageScanComponent();
    contentKeys_.Clear();
    if (algorithm == A::SameContent || (algorithm == A::SameAppearance && !appearance)) co_await StartContentKeys();

    seenFiles_.clear();
    if (QueryList.size() > 1) seenFiles_.reserve(totalFilesCount_);
    FilesData.reserve(totalFilesCount_);
    walkFolders_.clear();
    // A failure that ends the walk still lets the batch being stored finish first.
    std::exception_ptr failure;
    bool stopped = false;
    try {
        stopped = co_await WalkQueries(progress, algorithm, appearance);
    } catch (...) {
        failure = std::current_exception();
    }
    co_await FinishStore();
    if (failure) std::rethrow_exception(failure);
    // Every file of the walk is known by now; the queries need not keep them. The walk's
    // maps and files are let go of on a worker: after a large scan that is a million objects.
    struct Garbage {
        BatchLookups lookups;
        std::unordered_map<std::string, QueryFolder> folders;
        std::deque<std::string> tokens;
        decltype(seenFiles_) seen;
        decltype(FilesData) bySize;
        decltype(NSHashFilesData) byName;
        std::vector<std::shared_ptr<const Platform::Storage::FoundFiles>> files;
        std::shared_ptr<void> keys;
    };
    auto garbage = std::make_shared<Garbage>();
    garbage->lookups = std::exchange(lookups_, {});
    garbage->folders = std::exchange(walkFolders_, {});
    garbage->tokens = std::exchange(walkTokens_, {});
    garbage->seen = std::exchange(seenFiles_, {});
    walkAt_ = {};
    garbage->bySize = std::exchange(FilesData, {});
    garbage->byName = std::exchange(NSHashFilesData, {});
    for (auto& entry : QueryList) garbage->files.push_back(entry.first->ReleaseFiles());
    // Keys nobody asked for (files that failed in the walk) are not computed any further.
    contentKeys_.Stop();
    co_await contentKeys_.Drained();
    garbage->keys = contentKeys_.Release();
    // Freed before the caller reads the stored records, so the two do not add up.
    auto teardown = [garbage = std::move(garbage)]() mutable { garbage.reset(); };
    auto freeing = Platform::RunOnWorkerAbandonable(std::move(teardown));
    co_await freeing;
    // What the walk held goes back to the system, not only to the allocator.
    Platform::WorkerPool::Submit([] { ::malloc_trim(0); }, Platform::WorkerPool::AtExit::MayAbandon);
    if (stopped || stop->load()) {
        Platform::Log::Information("Scan stopped.");
        co_return;
    }
    if (appearance) co_await ProcessGroupedSimilarImageFiles();
}

Platform::Task<bool> ScanService::WalkQueries(std::shared_ptr<Platform::IProgress<double>> progress,
                                              SettingsModel::ScanAlgorithm algorithm, bool appearance) {
    auto stop = stopRequested_;
    std::uint32_t processed = 1;
    // Posted only when the value grows: one post per file cost the UI thread a turn each.
    struct Shown {
        std::optional<double> Value;
        bool Walking = true;
    };
    auto shown = std::make_shared<Shown>();
    auto report = [progress, shown](double value) {
        if (!progress || (shown->Value && value <= *shown->Value)) return;
        shown->Value = value;
        progress->Report(value);
    };
    // While the walk waits for the workers to key a size group, a timer moves the value on
    // with that group's keying (by bytes once its files are digested), by one at a time and
    // at most half way to where the walk will be once the group's last file is keyed (the
    // walk still has to pass the files up to there), or, when the walk waits at that last
    // file (a pair of huge files), up to just short of its next whole value; the walk's own
    // values take over once they are higher.
    struct Ticker {
        static void Arm(std::shared_ptr<Shown> shown, std::function<void()> tick) {
            Platform::Dispatcher::Current().PostDelayed(std::chrono::milliseconds(250), [shown, tick] {
                if (!shown->Walking) return;
                tick();
                Arm(shown, tick);
            });
        }
    };
    const std::uint32_t total = totalFilesCount_;
    auto tick = [this, report, shown, &processed, total] {
        auto waiting = contentKeys_.WaitingOn();
        if (!waiting) return;
        const double walked = static_cast<double>(static_cast<std::uint64_t>(processed - 1) * 100U / total);
        if (walked >= 100.0) return;
        const double reach = std::min(99.0, std::floor(waiting->Reach * 100.0));
        const double limit = reach > walked ? walked + (reach - walked) * 0.5 : walked + 0.99;
        // In hundredths, so one huge file being digested moves it on too.
        const double target = walked + std::floor((limit - walked) * waiting->Done * 100.0) / 100.0;
        report(std::min(target, std::max(walked, shown->Value.value_or(0.0)) + 1.0));
    };
    if (progress && contentKeys_.HasPlannedWork()) Ticker::Arm(shown, tick);
    struct EndTicker {
        std::shared_ptr<Shown> shown;
        ~EndTicker() { shown->Walking = false; }
    } endTicker{shown};
    // The walk hands the UI thread back at every worker trip (once per batch) and, should a
    // stretch of checks run long, after one UI time slice.
    auto sliceStart = std::chrono::steady_clock::now();
    for (auto& [query, count] : QueryList) {
        if (stop->load()) co_return true;
        // The list is a file written through to the disk: taken on a worker.
        auto folder = query->Folder();
        auto add = [folder] { return Platform::Storage::FutureAccessList::Add(folder); };
        auto token = co_await Platform::RunOnWorker(std::move(add));
        walkFolders_[token] = folder;
        std::vector<StorageFilePtr> files;
        if (count > 0) files = co_await query->GetFilesAsync(0, BatchSize);
        // Fetched with the first batch; the walk remembers files by their place in it.
        const auto found = query->Found();
        if (count > 0) {
            auto firstLookups = LookAhead(ForecastPairs({}, files, found.get(), 0, 0, token, algorithm));
            lookups_ = co_await firstLookups;
        }
        for (std::uint32_t index = 0; index < count; index += BatchSize) {
            // The next batch's lookups are read while this one is walked.
            std::vector<StorageFilePtr> next;
            std::optional<Platform::Task<BatchLookups>> ahead;
            if (index + BatchSize < count) {
                next = co_await query->GetFilesAsync(index + BatchSize, BatchSize);
                ahead.emplace(LookAhead(ForecastPairs(files, next, found.get(), index, index + BatchSize, token, algorithm)));
            }
            // The slice runs on across batches: when the next batch and its lookups are
            // ready, nothing between batches gives the event loop a turn.
            FileSameContentModelsList = {};
            bool stopped = false;
            std::uint32_t at = index;
            for (auto& file : files) {
                if (stop->load()) {
                    stopped = true; // the batch cut short is not stored
                    break;
                }
                if (std::chrono::steady_clock::now() - sliceStart > Platform::UiTimeSlice) {
                    co_await Platform::Yield();
                    sliceStart = std::chrono::steady_clock::now();
                }
                // 64-bit arithmetic: processed × 100 overflows 32 bits beyond 42 million files.
                report(static_cast<double>(static_cast<std::uint64_t>(processed) * 100U / totalFilesCount_));
                ++processed;
                walkAt_ = {found.get(), at++};
                co_await WalkFile(file, token, algorithm, appearance);
            }
            if (stopped || stop->load()) {
                if (ahead) {
                    auto pending = std::move(*ahead); // no read is left running
                    co_await pending;
                }
                co_return true;
            }
            // The batch is stored on the serial lane while the walk goes on; a few batches may
            // wait there, so the walk runs ahead of the store without holding many rows.
            if (UnstoredBatches() >= MaxQueuedStores) co_await FinishStore();
            StoreBatch(std::move(FileSameContentModelsList.Items()));
            if (ahead) {
                auto pending = std::move(*ahead);
                lookups_ = co_await pending;
            }
            files = std::move(next);
        }
        // The query's last batch is stored before the next query takes its token.
        co_await FinishStore();
    }
    co_return false;
}

Platform::Task<void> ScanService::WalkFile(StorageFilePtr file, const std::string& token,
                                           SettingsModel::ScanAlgorithm algorithm, bool appearance) {
    using A = SettingsModel::ScanAlgorithm;
    if (OnlineOnly(file->Attributes())) {
        Platform::Log::Information("File: " + Platform::Log::Escaped(file->Path()) + " is in ONLINE mode");
        co_return;
    }
    // One file reached through two paths (a linked or mounted folder, a hard link) is checked
    // once: paired with itself it would offer the only copy for deletion. One query walks
    // each folder once, so there only a file with more than one link can come up twice; the
    // others need not be remembered.
    if (auto id = file->FileId(); id.second != 0 && (QueryList.size() > 1 || file->StatusWhenMade().Links != 1)) {
        auto [seen, first] = seenFiles_.try_emplace(id, walkAt_);
        if (!first) {
            Platform::Log::Information("File: " + Platform::Log::Escaped(file->Path()) + " is the same file as " +
                                       Platform::Log::Escaped(seen->second.Path()) + "; skipped");
            co_return;
        }
    }
    auto properties = co_await GetBasicPropertiesWithRetryAsync(file, SizeRetries);
    if (!properties) co_return;
    std::uint64_t size = properties->Size;
    std::exception_ptr failure;
    try {
        switch (algorithm) {
        case A::SameContent: co_await CheckFilesByContent(file, size, token); break;
        case A::SameName: co_await CheckFilesByName(file, size, token); break;
        case A::SameSize: co_await CheckFilesBySize(file, size, token); break;
        case A::SameNameSize: co_await CheckFilesByNameSize(file, size, token); break;
        case A::SameAppearance:
            if (appearance)
                co_await CheckFilesBySimilarity(file, size, token);
            else
                co_await CheckFilesByContent(file, size, token);
            break;
        default: break;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) LogFileFailure(file->Path(), size, token, failure);
}

void ScanService::LogFileFailure(const std::string& path, std::uint64_t size, const std::string& token,
                                 std::exception_ptr failure) {
    auto described = ScanFailure::From(failure);
    Platform::Log::Error(Platform::Log::Escaped(described.Message) + "|" + std::to_string(described.HResult) + " - while processing file " + Platform::Log::Escaped(path) +
                         "\n" + described.Trace);
    Platform::Log::Error("Size: " + std::to_string(size));
    Platform::Log::Error("Token: " + token);
}

// Appearance criterion: the image is measured on the workers; a file that cannot be
// measured is reported in walk order with the walk's own failure lines.
Platform::Task<void> ScanService::CheckFilesBySimilarity(StorageFilePtr current_file, std::uint64_t file_size,
                                                         std::string token) {
    co_await appearanceScan_.CheckFilesBySimilarity(std::move(current_file), file_size, std::move(token));
}

Platform::Task<void> ScanService::ProcessGroupedSimilarImageFiles() {
    co_await appearanceScan_.ProcessGroupedSimilarImageFiles();
}

} // namespace Velmora::Services
