#include "Services/ScanService.h"

#include "Interfaces/IJQSettingsContextService.h"
#include "DataModel/Context/StorageContext.h"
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
#include "Shared/HashMix.h"
#include "Shared/OpenTable.h"
#include "Shared/OrdinalIgnoreCaseComparer.h"

#include <cerrno>
#include <condition_variable>
#include <chrono>
#include <cmath>
#include <functional>
#include <malloc.h>
#include <set>
#include <string_view>
#include <typeinfo>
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
// Batches one worker trip makes ready for the criteria without content keys. More saves
// little time and costs memory: each pool thread's allocator keeps a trip's worth.
constexpr std::uint32_t BatchesPerTrip = 4;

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

namespace {

// Preparing a large content scan (gathering the files with their sizes, planning their
// reads) takes a while before the walk reaches its first whole percent. Meanwhile progress
// moves in hundredths below 1, from where the count left it: up to GatheredTo as the files
// are gathered, then by a hundredth a tick while their reads are planned, up to PlannedTo.
// The walk's first step goes on from there, and its own values take over from 1.
constexpr std::size_t PreparationProgressFiles = 10000;
constexpr double GatheredTo = 0.35, PlannedTo = 0.40;

struct Preparing {
    std::atomic<std::size_t> Gathered{0};
    std::size_t Total = 0;
    std::atomic<bool> Planning{false};
    bool Done = false;
    double From = 0;
    double Shown = 0;

    static void Tick(std::shared_ptr<Preparing> p, std::shared_ptr<Platform::IProgress<double>> progress) {
        Platform::Dispatcher::Current().PostDelayed(std::chrono::milliseconds(100), [p, progress] {
            if (p->Done) return;
            const double share = static_cast<double>(p->Gathered.load(std::memory_order_relaxed)) / static_cast<double>(p->Total);
            const double gathered = p->From + std::floor((GatheredTo - p->From) * share * 100.0) / 100.0;
            const double value = p->Planning.load() ? std::min(PlannedTo, std::max(gathered, p->Shown) + 0.01) : gathered;
            if (value > p->Shown) {
                p->Shown = value;
                progress->Report(value);
            }
            Tick(p, progress);
        });
    }
};

// Which sizes more than one file has, told by two bits per slot (seen, seen again), the
// slots by a hash of the size. Two sizes that share a slot only make a lone file look
// shared, so it is walked as any other; a size two files have is never taken for a lone one.
class SizeSlots {
public:
    explicit SizeSlots(std::size_t files) {
        std::size_t slots = 1024;
        while (slots < files * 16) slots <<= 1;
        once_.assign(slots / 64, 0);
        again_.assign(slots / 64, 0);
        mask_ = slots - 1;
    }
    void Add(std::uint64_t size) {
        const auto slot = Slot(size);
        const std::uint64_t bit = std::uint64_t{1} << (slot % 64);
        auto& once = once_[slot / 64];
        if (once & bit)
            again_[slot / 64] |= bit;
        else
            once |= bit;
    }
    bool Alone(std::uint64_t size) const {
        const auto slot = Slot(size);
        return ((again_[slot / 64] >> (slot % 64)) & 1U) == 0;
    }

private:
    std::size_t Slot(std::uint64_t size) const { return static_cast<std::size_t>(Shared::MixBits(size)) & mask_; }
    std::vector<std::uint64_t> once_;
    std::vector<std::uint64_t> again_;
    std::size_t mask_ = 0;
};

} // namespace

// The files of a content walk that are the only one of their size among all the files the
// walk will reach (and not kept online only, which the walk logs): no file can pair with
// them, so no file object is made for them and the walk only counts them. By query, a bit
// per file in walk order.
struct ScanService::LoneFiles {
    std::vector<std::pair<const Platform::Storage::FoundFiles*, std::vector<bool>>> PerQuery;
    const std::vector<bool>* Of(const Platform::Storage::FoundFiles* files) const {
        for (const auto& [query, lone] : PerQuery)
            if (query == files) return &lone;
        return nullptr;
    }
};

// Every file the walk will reach, with its size, in walk order, so the content keys are
// computed on the workers ahead of the walk. Nothing here is logged or stored: the walk does
// that in its own order, and files this step passes over are left to the walk.
Platform::Task<double> ScanService::StartContentKeys(std::shared_ptr<Platform::IProgress<double>> progress, double from) {
    std::vector<std::pair<std::shared_ptr<const Platform::Storage::FoundFiles>, std::size_t>> perQuery;
    for (auto& [query, count] : QueryList) {
        if (count == 0) continue;
        co_await query->GetItemCountAsync(); // the tree is walked once; this only makes sure
        if (auto found = query->Found()) perQuery.emplace_back(found, std::min<std::size_t>(count, found->Count()));
    }
    auto preparing = std::make_shared<Preparing>();
    preparing->From = preparing->Shown = std::min(from, GatheredTo);
    for (const auto& entry : perQuery) preparing->Total += entry.second;
    if (progress && preparing->Total >= PreparationProgressFiles) Preparing::Tick(preparing, progress);
    struct Done {
        std::shared_ptr<Preparing> p;
        ~Done() { p->Done = true; }
    } done{preparing};
    // Made and sorted out on a worker: for a large scan this is tens of milliseconds of work.
    // The candidates are places among the queries' files: no file object is made here.
    auto collect = [perQuery, stop = stopRequested_, single = QueryList.size() == 1, preparing] {
        std::pair<std::vector<ContentKeyTable::Candidate>, std::shared_ptr<LoneFiles>> made;
        auto& candidates = made.first;
        const std::size_t total = preparing->Total;
        candidates.reserve(total);
        std::unordered_set<std::pair<std::uint64_t, std::uint64_t>, FileIdHash> seen;
        if (!single) seen.reserve(total);
        // Every file's size counts, the ones passed over here too (the walk still meets them).
        SizeSlots sizes(total);
        std::vector<std::pair<std::uint32_t, std::size_t>> online;
        std::size_t gathered = 0;
        for (std::uint32_t query = 0; query < perQuery.size(); ++query) {
            const auto& [found, count] = perQuery[query];
            for (std::size_t i = 0; i < count; ++i) {
                // A stop (the program closing) need not wait for the rest.
                if (stop->load(std::memory_order_relaxed)) return made;
                if ((++gathered & 4095) == 0) preparing->Gathered.store(gathered, std::memory_order_relaxed);
                const auto status = found->StatusAt(i);
                sizes.Add(status.Size);
                if (OnlineOnly(status.Attributes)) {
                    online.emplace_back(query, i);
                    continue;
                }
                if (!single || status.Links != 1)
                    if (status.Inode != 0 && !seen.insert({status.Device, status.Inode}).second) continue;
                candidates.push_back({query, static_cast<std::uint32_t>(i), status.Size});
            }
        }
        preparing->Gathered.store(gathered, std::memory_order_relaxed);
        preparing->Planning.store(true);
        auto lone = std::make_shared<LoneFiles>();
        for (const auto& [found, count] : perQuery) {
            auto& bits = lone->PerQuery.emplace_back(found.get(), std::vector<bool>()).second;
            // A file whose object reads its size afresh is walked as such.
            if (!found->Prefetched()) continue;
            bits.resize(count);
            for (std::size_t i = 0; i < count; ++i) {
                if ((i & 4095) == 0 && stop->load(std::memory_order_relaxed)) return made;
                if (sizes.Alone(found->SizeAt(i))) bits[i] = true;
            }
        }
        for (const auto& [query, i] : online)
            if (auto& bits = lone->PerQuery[query].second; i < bits.size()) bits[i] = false;
        made.second = std::move(lone);
        return made;
    };
    auto [candidates, lone] = co_await Platform::RunOnWorker(std::move(collect));
    // Stopped meanwhile: no worker is set to read files the walk will not ask for.
    if (StopRequested()) co_return preparing->Shown;
    loneFiles_ = std::move(lone);
    std::vector<std::shared_ptr<const Platform::Storage::FoundFiles>> found;
    for (auto& entry : perQuery) found.push_back(std::move(entry.first));
    co_await contentKeys_.Start(std::move(found), std::move(candidates));
    co_return preparing->Shown;
}

namespace {

// Open-addressed tables (linear probing, grown when three quarters full) for the forecast's
// one entry per file: no allocation of its own per entry, so a large scan leaves no million
// small blocks to free.
std::size_t Mix(std::uint64_t k) { return static_cast<std::size_t>(Shared::MixBits(k)); }

// A place (query number from 1, file index) per 64-bit key.
class FirstPlaces {
public:
    struct Place {
        std::uint32_t Query = 0; // 0: none
        std::uint32_t Index = 0;
    };
    // The place held for key; when none was, place is held and returned with true.
    std::pair<Place, bool> TryAdd(std::uint64_t key, Place place) {
        if (slots_.Full()) slots_.Grow([](const Slot& slot) { return Mix(slot.Key); });
        auto& slot = slots_.Probe(Mix(key), [key](const Slot& held) { return held.Key == key; });
        if (slot.Where.Query != 0) return {slot.Where, false};
        slot = {key, place};
        slots_.Added();
        return {place, true};
    }

private:
    struct Slot {
        std::uint64_t Key = 0;
        Place Where;
    };
    struct IsFree {
        bool operator()(const Slot& slot) const { return slot.Where.Query == 0; }
    };
    Shared::OpenTable<Slot, IsFree> slots_;
};

// A set of (device, inode) pairs; inode 0 is never added.
class FileIds {
public:
    bool Add(std::pair<std::uint64_t, std::uint64_t> id) {
        if (slots_.Full()) slots_.Grow(Hash);
        auto& slot = slots_.Probe(Hash(id), [&id](const Slot& held) { return held == id; });
        if (slot.second != 0) return false;
        slot = id;
        slots_.Added();
        return true;
    }

private:
    using Slot = std::pair<std::uint64_t, std::uint64_t>;
    static std::size_t Hash(const Slot& id) { return Mix(id.second * 0x9E3779B97F4A7C15ULL ^ id.first); }
    struct IsFree {
        bool operator()(const Slot& slot) const { return slot.second == 0; }
    };
    Shared::OpenTable<Slot, IsFree> slots_;
};

} // namespace

// Which files of a batch will pair, and with which first file: the walk's own first-seen rule
// run ahead over the sizes and names the query found, batch after batch in walk order (one
// preparation at a time). A guess that turns out wrong (a file the walk could not read) only
// means the check reads what it needs itself.
struct ScanService::Forecaster {
    enum class Rule { None, BySize, ByName, ByNameSize };
    Rule Kind = Rule::None;
    bool Content = false;
    // The same rule as the walk's: with one query only a file of several links can come twice.
    bool AnyFileTwice = false;
    // Content only: the files no other can pair with (no object is made for them).
    std::shared_ptr<const ScanService::LoneFiles> Lone;
    // The first file of each key; names by the hash of their folded key (a clash only spoils
    // a guess).
    FirstPlaces First;
    FileIds Ids;
    // Each query walked so far with its token, in walk order (set before its first batch).
    std::vector<std::pair<const Platform::Storage::FoundFiles*, std::string>> Queries;
    std::uint32_t QueryNumber(const Platform::Storage::FoundFiles* files) const {
        for (std::size_t i = 0; i < Queries.size(); ++i)
            if (Queries[i].first == files) return static_cast<std::uint32_t>(i + 1);
        return 0;
    }
    // Several preparations may be under way at once; their forecasts run one at a time in
    // the order the preparations were asked for (each takes a turn when it is asked for).
    std::mutex TurnMutex;
    std::condition_variable TurnTaken;
    std::uint64_t Turns = 0; // handed out
    std::uint64_t Turn = 0;  // whose forecast may run
    // A preparation's turn: taken before its forecast, passed on after it, and passed on by
    // the end of the preparation whatever happened, so no later one waits for ever.
    class OwnTurn {
    public:
        OwnTurn(Forecaster* f, std::uint64_t turn) : f_(f), turn_(turn) {}
        ~OwnTurn() { Pass(); }
        OwnTurn(const OwnTurn&) = delete;
        OwnTurn& operator=(const OwnTurn&) = delete;
        void Take() {
            if (!f_ || taken_) return;
            std::unique_lock lock(f_->TurnMutex);
            f_->TurnTaken.wait(lock, [&] { return f_->Turn == turn_; });
            taken_ = true;
        }
        void Pass() {
            if (!f_ || passed_) return;
            Take();
            std::lock_guard lock(f_->TurnMutex);
            ++f_->Turn;
            passed_ = true;
            f_->TurnTaken.notify_all();
        }

    private:
        Forecaster* f_;
        std::uint64_t turn_;
        bool taken_ = false;
        bool passed_ = false;
    };
};

namespace {

// Runs work(item) for every item below items on this thread and on up to `most` free threads
// of the pool, and returns once every item is done. A helper that starts after every item is
// taken finds nothing to do and ends; an item a helper takes is done before this returns.
void ShareOut(std::size_t items, std::size_t most, const std::function<void(std::size_t)>& work) {
    struct Shared {
        const std::function<void(std::size_t)>* Work = nullptr; // used only while the caller waits
        std::size_t Items = 0;
        std::atomic<std::size_t> Next{0};
        std::mutex Mutex;
        std::condition_variable Changed;
        std::size_t Done = 0;
    };
    auto shared = std::make_shared<Shared>();
    shared->Work = &work;
    shared->Items = items;
    auto take = [](const std::shared_ptr<Shared>& sh) {
        for (;;) {
            const auto item = sh->Next.fetch_add(1);
            if (item >= sh->Items) return;
            (*sh->Work)(item);
            std::lock_guard lock(sh->Mutex);
            if (++sh->Done == sh->Items) sh->Changed.notify_all();
        }
    };
    const std::size_t helpers = std::min<std::size_t>(most, items / 32);
    for (std::size_t h = 0; h < helpers; ++h)
        Platform::WorkerPool::Submit([shared, take] { take(shared); }, Platform::WorkerPool::AtExit::MayAbandon);
    take(shared);
    std::unique_lock lock(shared->Mutex);
    shared->Changed.wait(lock, [&] { return shared->Done == shared->Items; });
}

} // namespace

Platform::Task<std::vector<ScanService::PreparedBatch>> ScanService::PrepareBatches(
    std::shared_ptr<const Platform::Storage::FoundFiles> files, std::uint32_t start, std::uint32_t batches,
    std::string token, std::vector<PreparedBatch> walked) {
    const std::uint64_t turn = forecaster_ ? forecaster_->Turns++ : 0;
    auto work = [files = std::move(files), start, batches, token = std::move(token), walked = std::move(walked),
                 forecaster = forecaster_, stop = stopRequested_, turn]() mutable {
        // The batches walked before are let go of here, off the UI thread.
        walked = {};
        std::vector<PreparedBatch> prepared;
        const std::size_t first = start;
        const std::size_t last = std::min<std::size_t>(files->Count(), first + std::size_t{batches} * BatchSize);
        Forecaster::OwnTurn forecasting(forecaster.get(), turn);
        if (first >= last) return prepared;
        // A trip of several batches shares its work with more helpers.
        const std::size_t helpers = batches > 1 ? 7 : 3;
        // The file objects first (made by the helpers too when the trip has several batches);
        // then the forecast, in walk order; then the reads it asks for, shared out again (the
        // walk's pace is that of these reads).
        std::vector<StorageFilePtr> made(last - first);
        const std::vector<bool>* lone = forecaster && forecaster->Lone ? forecaster->Lone->Of(files.get()) : nullptr;
        if (lone && lone->size() < last) lone = nullptr;
        ShareOut(made.size(), batches > 1 ? helpers : 0, [&](std::size_t i) {
            if (!lone || !(*lone)[first + i]) made[i] = files->FileAt(first + i);
        });
        using Rule = Forecaster::Rule;
        // The query's number among those walked (registered before its first batch).
        const std::uint32_t query = forecaster ? forecaster->QueryNumber(files.get()) : 0;
        const bool forecast = forecaster && forecaster->Kind != Rule::None && query != 0;
        struct Plan {
            std::vector<std::pair<WalkedFile, std::uint32_t>> Reopen; // the first file, its query's number
            std::vector<std::uint32_t> Pairing;                       // places in the batch
            std::vector<BatchLookups::Reopened> Reopened;
        };
        std::vector<Plan> plans;
        prepared.reserve((last - first + BatchSize - 1) / BatchSize);
        plans.reserve(prepared.capacity());
        // The forecast follows the one asked for before, in walk order.
        forecasting.Take();
        for (std::size_t from = first; from < last; from += BatchSize) {
            const std::size_t end = std::min<std::size_t>(last, from + BatchSize);
            auto& batch = prepared.emplace_back();
            auto& plan = plans.emplace_back();
            batch.Files.assign(std::make_move_iterator(made.begin() + static_cast<std::ptrdiff_t>(from - first)),
                               std::make_move_iterator(made.begin() + static_cast<std::ptrdiff_t>(end - first)));
            auto& lookups = batch.Lookups;
            lookups.Files = files.get();
            lookups.Start = static_cast<std::uint32_t>(from);
            if (forecast && forecaster->Content) lookups.CurrentStatus.resize(end - from);
            if (forecast) lookups.Records.resize(end - from);
            std::unordered_set<WalkedFile, WalkedFileHash> reopening;
            for (std::size_t i = from; i < end; ++i) {
                const auto& file = batch.Files[i - from];
                // Stopped: the walk ends at its next file; nothing more is read.
                if (!file || !forecast || stop->load(std::memory_order_relaxed)) continue;
                auto& f = *forecaster;
                if (OnlineOnly(file->Attributes())) continue;
                if (auto id = file->FileId(); id.second != 0 && (f.AnyFileTwice || file->StatusWhenMade().Links != 1))
                    if (!f.Ids.Add(id)) continue;
                const auto size = file->StatusWhenMade().Size;
                std::uint64_t key = size;
                if (f.Kind != Rule::BySize)
                    key = std::hash<std::string>()(Shared::OrdinalIgnoreCaseComparer::Fold(
                        f.Kind == Rule::ByName ? file->Name() : std::to_string(size) + file->Name()));
                auto [place, added] = f.First.TryAdd(key, {query, static_cast<std::uint32_t>(i)});
                if (added || place.Query > f.Queries.size()) continue;
                const WalkedFile firstFile{f.Queries[place.Query - 1].first, place.Index};
                if (reopening.insert(firstFile).second) plan.Reopen.emplace_back(firstFile, place.Query);
                plan.Pairing.push_back(static_cast<std::uint32_t>(i - from));
            }
            plan.Reopened.resize(plan.Reopen.size());
        }
        forecasting.Pass(); // the next preparation's forecast may run
        std::vector<std::pair<std::uint32_t, std::uint32_t>> items; // a batch, an item of its plan
        for (std::uint32_t b = 0; b < plans.size(); ++b)
            for (std::uint32_t k = 0; k < plans[b].Reopen.size() + plans[b].Pairing.size(); ++k) items.emplace_back(b, k);
        if (items.empty()) return prepared;
        const bool content = forecaster->Content;
        auto read = [&](std::size_t n) {
            if (stop->load(std::memory_order_relaxed)) return;
            const auto [b, item] = items[n];
            auto& plan = plans[b];
            auto& lookups = prepared[b].Lookups;
            if (item < plan.Reopen.size()) {
                // The first files came from the walk's own queries, below their folders, so
                // reading their status again (without following a final link) is the whole of
                // reopening them.
                const auto path = plan.Reopen[item].first.Path();
                auto& r = plan.Reopened[item];
                try {
                    auto now = Platform::Storage::ReadItemStatus(path, true);
                    if (now.IsDirectory)
                        throw Platform::Storage::NotFoundException("'" + path + "' is a folder, not a file.", EISDIR);
                    r.File = std::make_shared<Platform::Storage::StorageFile>(path, now);
                    r.Record = Record(*r.File, forecaster->Queries[plan.Reopen[item].second - 1].second, now.Size);
                } catch (...) {
                    r.Error = std::current_exception();
                    r.Record.reset();
                }
                return;
            }
            const auto at = plan.Pairing[item - plan.Reopen.size()];
            const auto& file = *prepared[b].Files[at];
            lookups.Records[at] = Record(file, token, file.StatusWhenMade().Size);
            // The status the enumeration read, not read again: the keying opened the file
            // after that read and took its status from the open file, so a file swapped or
            // rewritten in between (for a pipe, say) differs from it and is keyed afresh. A
            // change after the keying read it is the list's to find: every listed file whose
            // status changed after Scan was pressed is kept from deletion.
            if (content) {
                const auto& s = file.StatusWhenMade();
                lookups.CurrentStatus[at] = ContentHasher::Stamp{s.Size, s.ModifiedNanoseconds, s.ChangedNanoseconds};
            }
        };
        ShareOut(items.size(), helpers, read);
        for (std::size_t b = 0; b < plans.size(); ++b) {
            auto& plan = plans[b];
            for (std::size_t i = 0; i < plan.Reopen.size(); ++i)
                if (plan.Reopened[i].File || plan.Reopened[i].Error)
                    prepared[b].Lookups.FirstFiles.emplace(plan.Reopen[i].first, std::move(plan.Reopened[i]));
        }
        return prepared;
    };
    auto prepared = co_await Platform::RunOnWorker(std::move(work));
    co_return prepared;
}

namespace {

// About what a batch's records hold in memory: the records and their texts too long to be
// held inside them.
std::size_t HeldBytes(const std::vector<DataModel::Model::FileContentModel>& records) {
    constexpr std::size_t Inline = std::string().capacity();
    const auto text = [](const std::optional<std::string>& t) { return t && t->capacity() > Inline ? t->capacity() + 1 : 0; };
    std::size_t bytes = records.capacity() * sizeof(DataModel::Model::FileContentModel);
    for (const auto& m : records)
        bytes += text(m.AccessKey) + text(m.Name) + text(m.CreatedDate) + text(m.ModifiedDate) + text(m.Path) + text(m.NSHash);
    return bytes;
}

} // namespace

void ScanService::StoreBatch(std::vector<DataModel::Model::FileContentModel> records) {
    auto queue = storeQueue_;
    // A batch that waits behind more than the usual few (while the store copies its log)
    // gives back what its list grew by beyond its records: room for more of the walk.
    const bool backlog = [&] {
        std::lock_guard lock(queue->Mutex);
        return queue->Unstored >= queue->MaxBatches;
    }();
    if (backlog) records.shrink_to_fit();
    {
        std::lock_guard lock(queue->Mutex);
        queue->UnstoredBytes += HeldBytes(records);
        queue->Pending.push_back(std::move(records));
        ++queue->Unstored;
        if (queue->Draining) return; // the store under way takes this batch too
        queue->Draining = true;
    }
    const auto roomMade = [](StoreQueue& q) { q.ResumeWalkIfRoom(); };
    // The batches that came meanwhile are written together (a few at most in one transaction)
    // while the walk goes on.
    auto drain = [queue, roomMade, store = _fileStorageContextService] {
        // The walk may run ahead while the store copies its log.
        DataModel::Context::StorageContext::LogCopyListener copying([queue, roomMade](bool now) {
            std::lock_guard lock(queue->Mutex);
            queue->Copying = now;
            if (now) queue->CatchingUp = true;
            roomMade(*queue);
        });
        for (;;) {
            std::vector<std::vector<DataModel::Model::FileContentModel>> batches;
            std::size_t bytes = 0;
            {
                std::lock_guard lock(queue->Mutex);
                if (queue->Pending.empty()) {
                    queue->Draining = false;
                    return;
                }
                const auto take = std::min(queue->Pending.size(), StoreQueue::MaxBatchesPerWrite);
                batches.reserve(take);
                for (std::size_t b = 0; b < take; ++b) {
                    batches.push_back(std::move(queue->Pending.front()));
                    queue->Pending.pop_front();
                }
            }
            for (const auto& batch : batches) bytes += HeldBytes(batch);
            {
                std::lock_guard lock(queue->Mutex);
                queue->WriteBegan = std::chrono::steady_clock::now();
            }
            std::exception_ptr failure;
            try {
                store->AddFileBatches(batches);
            } catch (...) {
                failure = std::current_exception();
            }
            const auto written = batches.size();
            batches.clear(); // let go before the walk is let on
            {
                std::lock_guard lock(queue->Mutex);
                // A backlog that grew during a long write is worked off before the walk waits.
                if (queue->WaitingForDisk() && queue->Unstored - written >= queue->MaxBatches) queue->CatchingUp = true;
                queue->WriteBegan.reset();
                queue->Unstored -= written;
                queue->UnstoredBytes -= bytes;
                if (!queue->Copying && queue->Unstored < queue->MaxBatches) queue->CatchingUp = false;
                if (failure) {
                    // The batches left are not written either; the walk learns of it at its
                    // next wait, and the next scan starts with an empty queue.
                    queue->Pending.clear();
                    queue->Unstored = 0;
                    queue->UnstoredBytes = 0;
                    queue->CatchingUp = false;
                    queue->Failed = true;
                    queue->Draining = false;
                }
                roomMade(*queue);
            }
            if (failure) std::rethrow_exception(failure);
        }
    };
    storing_.push_back(OnSerialLane(std::move(drain)));
}

void ScanService::StoreQueue::ResumeWalkIfRoom() {
    if (!Waiter || !HasRoom()) return;
    auto waiter = std::exchange(Waiter, {});
    auto* dispatcher = std::exchange(WaiterDispatcher, nullptr);
    dispatcher->Post([waiter] { waiter.resume(); });
    dispatcher->EndBackgroundWork();
}

void ScanService::WatchSlowWrite(std::shared_ptr<StoreQueue> queue, std::uint64_t wait) {
    constexpr std::chrono::milliseconds Every {50};
    queue->WaiterDispatcher->PostDelayed(Every, [queue, wait] {
        std::lock_guard lock(queue->Mutex);
        if (!queue->Waiter || queue->Waits != wait) return;
        queue->ResumeWalkIfRoom();
        if (queue->Waiter) WatchSlowWrite(queue, wait);
    });
}

bool ScanService::RoomInStore::await_suspend(std::coroutine_handle<> h) {
    auto& dispatcher = Platform::Dispatcher::Current();
    std::lock_guard lock(Queue->Mutex);
    if (Queue->HasRoom()) return false;
    dispatcher.BeginBackgroundWork();
    Queue->Waiter = h;
    Queue->WaiterDispatcher = &dispatcher;
    WatchSlowWrite(Queue, ++Queue->Waits);
    return true;
}

bool ScanService::RoomInStoreNow() const {
    std::lock_guard lock(storeQueue_->Mutex);
    return storeQueue_->HasRoom();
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
    // The count is over: the walk goes on from the value it showed.
    double counted = 0;
    {
        std::lock_guard lock(counting_->Mutex);
        counting_->Over = true;
        counted = counting_->Shown.load(std::memory_order_relaxed);
    }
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
    loneFiles_.reset();
    double shownBefore = counted;
    if (algorithm == A::SameContent || (algorithm == A::SameAppearance && !appearance))
        shownBefore = std::max(counted, co_await StartContentKeys(progress, counted));

    {
        // A write that failed in an earlier scan has been passed on by now.
        std::lock_guard lock(storeQueue_->Mutex);
        storeQueue_->Failed = false;
        const bool content = algorithm == A::SameContent || (algorithm == A::SameAppearance && !appearance);
        storeQueue_->MaxBatches = content ? StoreQueue::MaxContentBatches : StoreQueue::MaxOtherBatches;
    }
    seenFiles_.clear();
    if (QueryList.size() > 1) seenFiles_.reserve(totalFilesCount_);
    FilesData.reserve(totalFilesCount_);
    walkFolders_.clear();
    // A failure that ends the walk still lets the batch being stored finish first.
    std::exception_ptr failure;
    bool stopped = false;
    try {
        stopped = co_await WalkQueries(progress, algorithm, appearance, shownBefore);
    } catch (...) {
        failure = std::current_exception();
    }
    co_await FinishStore();
    if (failure) std::rethrow_exception(failure);
    // Every file of the walk is known by now; the queries need not keep them. The walk's
    // maps and files are let go of on a worker: after a large scan that is a million objects.
    struct Garbage {
        BatchLookups lookups;
        std::shared_ptr<Forecaster> forecaster;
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
    garbage->forecaster = std::exchange(forecaster_, {});
    checkPending_ = false;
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
                                              SettingsModel::ScanAlgorithm algorithm, bool appearance, double shownBefore) {
    auto stop = stopRequested_;
    std::uint32_t processed = 1;
    // Posted only when the value grows: one post per file cost the UI thread a turn each.
    struct Shown {
        std::optional<double> Value;
        bool Walking = true;
    };
    auto shown = std::make_shared<Shown>();
    if (shownBefore > 0) shown->Value = shownBefore;
    auto report = [progress, shown](double value) {
        if (!progress || (shown->Value && value <= *shown->Value)) return;
        shown->Value = value;
        progress->Report(value);
    };
    // While the walk goes at the pace of the keys (their reads waiting for a busy disk, or
    // one size group keyed for a long while), a timer moves the value on within the whole
    // step the walk is in, by the walk's own way through that step or by the keying of the
    // size groups the walk needs before the step's end (by bytes once their files are
    // digested), whichever is further, up to just short of the next whole value. Never
    // further: a value ahead of the walk stands until the walk catches up (a timer that ran
    // ahead by the keying of groups spread over the whole tree stood for 10-14 s at a time).
    // The walk's own values take over once they are higher.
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
    // The first step starts where the count and the preparation left it.
    const double firstStepFrom = std::min(0.98, std::floor(shownBefore * 10000.0) / 10000.0);
    // The keying the walk needs before the end of its step, as it stood at the step's first
    // tick: what is keyed from there on is the step's share of it.
    struct StepKeying {
        double Step = -1;
        double From = 0;
    };
    auto stepKeying = std::make_shared<StepKeying>();
    auto tick = [this, report, &processed, total, firstStepFrom, stepKeying] {
        const auto walkedFiles = static_cast<std::uint64_t>(processed - 1);
        const double walked = static_cast<double>(walkedFiles * 100U / total);
        if (walked >= 100.0) return;
        const double from = walked == 0 ? firstStepFrom : walked;
        // How far the walk is through its step, or the keying it needs through the step.
        double share = static_cast<double>(walkedFiles * 100U - static_cast<std::uint64_t>(walked) * total) / total;
        const auto keying = contentKeys_.KeyingBefore((walked + 1.0) / 100.0);
        if (stepKeying->Step != walked) *stepKeying = {walked, keying.Done};
        if (keying.All > stepKeying->From)
            share = std::max(share, (keying.Done - stepKeying->From) / (keying.All - stepKeying->From));
        // In ten-thousandths (at most one report a tick): the first step may wait on the
        // keying of most of the tree (sizes spread over all of it), which a busy disk reads
        // at a few thousand files a second, and one huge file being digested moves it on too.
        report(from + std::floor((walked + 0.99 - from) * std::min(1.0, share) * 10000.0) / 10000.0);
    };
    if (progress && contentKeys_.HasPlannedWork()) Ticker::Arm(shown, tick);
    struct EndTicker {
        std::shared_ptr<Shown> shown;
        ~EndTicker() { shown->Walking = false; }
    } endTicker{shown};
    // While the store waits for the disk, when the walk last took a step and from which file.
    struct DiskPace {
        std::chrono::steady_clock::time_point Since;
        std::uint32_t From = 0;
        bool On = false;
    } pace;
    const std::uint32_t paceFiles = std::max(BatchSize, (totalFilesCount_ + 99) / 100);
    // The walk hands the UI thread back at every worker trip (once per batch) and, should a
    // stretch of checks run long, after one UI time slice.
    auto sliceStart = std::chrono::steady_clock::now();
    {
        using A = SettingsModel::ScanAlgorithm;
        using Rule = Forecaster::Rule;
        forecaster_ = std::make_shared<Forecaster>();
        const bool content = algorithm == A::SameContent || (algorithm == A::SameAppearance && !appearance);
        forecaster_->Kind = content || algorithm == A::SameSize ? Rule::BySize
                            : algorithm == A::SameName           ? Rule::ByName
                            : algorithm == A::SameNameSize       ? Rule::ByNameSize
                                                                 : Rule::None;
        forecaster_->Content = content;
        if (content) forecaster_->Lone = std::exchange(loneFiles_, {});
        forecaster_->AnyFileTwice = QueryList.size() > 1;
    }
    for (auto& [query, count] : QueryList) {
        if (stop->load()) co_return true;
        // The list is a file written through to the disk: taken on a worker.
        auto folder = query->Folder();
        auto add = [folder] { return Platform::Storage::FutureAccessList::Add(folder); };
        auto token = co_await Platform::RunOnWorker(std::move(add));
        walkFolders_[token] = folder;
        // The tree was walked by the count; the walk remembers files by their place in it.
        std::shared_ptr<const Platform::Storage::FoundFiles> found;
        if (count > 0) {
            co_await query->GetItemCountAsync();
            found = query->Found();
        }
        PreparedBatch batch;
        if (found) {
            // No preparation runs now: the last one of the query before was awaited.
            forecaster_->Queries.emplace_back(found.get(), token);
            auto first = PrepareBatches(found, 0, 1, token, {});
            if (auto prepared = co_await first; !prepared.empty()) batch = std::move(prepared.front());
        }
        // The next batches are made, and their lookups read, while the ones before are walked:
        // one batch a trip for content keys (each first file is reopened at most two batches
        // before the walk reaches its partner), several per worker trip for the other
        // criteria, so the walk does not wait a trip for each.
        const std::uint32_t perTrip = forecaster_->Content ? 1 : BatchesPerTrip;
        // Two trips are under way at once: the walk is quicker than one trip, whose time is
        // mostly its way to a worker and back rather than its reads, so with one trip under
        // way the walk waited for each; a trip that waits for a busy machine's threads then
        // holds it up less too.
        constexpr std::size_t tripsAhead = 2;
        std::vector<PreparedBatch> walked;
        std::deque<PreparedBatch> ready;
        std::deque<Platform::Task<std::vector<PreparedBatch>>> ahead;
        std::uint32_t preparedUpTo = BatchSize; // the batches from here are not asked for yet
        for (std::uint32_t index = 0; index < count; index += BatchSize) {
            lookups_ = std::move(batch.Lookups);
            while (found && ahead.size() < tripsAhead && preparedUpTo < count) {
                const auto batches = std::min<std::uint32_t>(perTrip, (count - preparedUpTo + BatchSize - 1) / BatchSize);
                ahead.push_back(PrepareBatches(found, preparedUpTo, batches, token, std::exchange(walked, {})));
                preparedUpTo = static_cast<std::uint32_t>(
                    std::min<std::uint64_t>(count, std::uint64_t{preparedUpTo} + std::uint64_t{batches} * BatchSize));
            }
            // The slice runs on across batches: when the next batch is ready, nothing between
            // batches gives the event loop a turn.
            FileSameContentModelsList = {};
            bool stopped = false;
            std::uint32_t at = index;
            for (auto& file : batch.Files) {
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
                if (!file) continue; // the only file of its size: nothing pairs with it
                if (!WalkFileAtOnce(file, token, algorithm, appearance)) co_await WalkFile(file, token, algorithm, appearance);
            }
            if (stopped || stop->load()) {
                while (!ahead.empty()) {
                    auto pending = std::move(ahead.front()); // no read is left running
                    ahead.pop_front();
                    co_await pending;
                }
                co_return true;
            }
            // The batch is stored on the serial lane while the walk goes on; a few batches may
            // wait there, so the walk runs ahead of the store without holding many rows.
            // A failed write ends the walk here with that failure.
            if (StoreFailed()) co_await FinishStore();
            // While the store waits for the disk (copying its log, or a long write), the room
            // the queue has then is spread over the wait, a step of the shown value at a time,
            // rather than filled at once and waited on with progress standing still.
            if (copyPaceStep_.count() <= 0 || !StoreWaitsForDisk()) {
                pace.On = false;
            } else if (!pace.On) {
                pace = {std::chrono::steady_clock::now(), processed, true};
            } else if (processed - pace.From >= paceFiles) {
                const auto due = pace.Since + copyPaceStep_;
                if (const auto now = std::chrono::steady_clock::now(); now < due) {
                    co_await Platform::Delay(static_cast<int>(
                        std::chrono::ceil<std::chrono::milliseconds>(due - now).count()));
                }
                pace = {std::chrono::steady_clock::now(), processed, true};
            }
            // Only until a batch is written, not until every one is: the walk keeps ahead.
            if (!RoomInStoreNow()) {
                // A named awaiter: GCC 12 destroys a temporary one inside co_await twice.
                RoomInStore room{storeQueue_};
                co_await room;
                if (StoreFailed()) co_await FinishStore(); // passes the failure on
            }
            StoreBatch(std::move(FileSameContentModelsList.Items()));
            batch.Lookups = std::move(lookups_);
            lookups_ = {};
            walked.push_back(std::exchange(batch, {}));
            if (forecaster_->Content) {
                // What was queued meanwhile runs before the next batch (a stop among it is seen
                // at its first file): with two trips under way, the next trip's result is
                // often queued ahead of it, and awaiting the trip alone would run only that.
                co_await Platform::Yield();
                sliceStart = std::chrono::steady_clock::now();
            }
            if (ready.empty() && !ahead.empty()) {
                auto pending = std::move(ahead.front());
                ahead.pop_front();
                for (auto& next : co_await pending) ready.push_back(std::move(next));
            }
            if (!ready.empty()) {
                batch = std::move(ready.front());
                ready.pop_front();
            }
        }
        // The query's last batch is stored before the next query takes its token.
        co_await FinishStore();
    }
    co_return false;
}

bool ScanService::PassesOver(const Platform::Storage::StorageFile& file) {
    if (OnlineOnly(file.Attributes())) {
        Platform::Log::Information("File: " + Platform::Log::Escaped(file.Path()) + " is in ONLINE mode");
        return true;
    }
    // One file reached through two paths (a linked or mounted folder, a hard link) is checked
    // once: paired with itself it would offer the only copy for deletion. One query walks
    // each folder once, so there only a file with more than one link can come up twice; the
    // others need not be remembered.
    if (auto id = file.FileId(); id.second != 0 && (QueryList.size() > 1 || file.StatusWhenMade().Links != 1)) {
        auto [seen, first] = seenFiles_.try_emplace(id, walkAt_);
        if (!first) {
            Platform::Log::Information("File: " + Platform::Log::Escaped(file.Path()) + " is the same file as " +
                                       Platform::Log::Escaped(seen->second.Path()) + "; skipped");
            return true;
        }
    }
    return false;
}

bool ScanService::WalkFileAtOnce(const StorageFilePtr& file, const std::string& token, SettingsModel::ScanAlgorithm algorithm,
                                 bool appearance) {
    // Only a file whose size came with the query: any other reads it, on a worker.
    if (typeid(*file) != typeid(Platform::Storage::StorageFile) || !file->SizeIsPrefetched()) return false;
    if (PassesOver(*file)) return true;
    const std::uint64_t size = file->StatusWhenMade().Size;
    try {
        if (CheckAtOnce(*file, size, token, algorithm, appearance)) return true;
    } catch (...) {
        LogFileFailure(file->Path(), size, token, std::current_exception());
        return true;
    }
    // The check waits or reads: it runs as a coroutine, from the same state.
    checkPending_ = true;
    return false;
}

Platform::Task<void> ScanService::WalkFile(StorageFilePtr file, const std::string& token,
                                           SettingsModel::ScanAlgorithm algorithm, bool appearance) {
    using A = SettingsModel::ScanAlgorithm;
    // WalkFileAtOnce has passed the file already when it hands over its check.
    if (!std::exchange(checkPending_, false) && PassesOver(*file)) co_return;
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
