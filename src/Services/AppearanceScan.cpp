/*
 * Finds images that look alike. CheckFilesBySimilarity queues a file and has a worker thread
 * measure it; the finished measure comes back through the dispatcher, where Drain moves results
 * off the front of the queue into imagesDataList. ProcessGroupedSimilarImageFiles waits for the
 * queue to empty, groups the records with GroupFinal and passes them to the file storage.
 * LoadImageCoreSearchServices must have run before the first file is queued. The queue, the list
 * and a single slot for a waiting coroutine live in State, which coroutines and callbacks hold by
 * shared pointer.
 */
#include "Services/AppearanceScan.h"

#include "Interfaces/IFileStorageContextService.h"
#include "Platform/DateTimeText.h"
#include "Platform/Async/Dispatcher.h"
#include "Platform/Async/WorkerPool.h"
#include "Platform/Log.h"
#include "Platform/Mvvm/ServiceCollection.h"
#include "Services/Operations/SkiaImageMathOperations.h"
#include "Services/ScanFailure.h"
#include "Shared/Mivhash.h"

#include <uuid/uuid.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <coroutine>
#include <cstdio>
#include <deque>
#include <map>
#include <queue>
#include <stdexcept>
#include <unordered_set>

namespace Velmora::Services {

using DataModel::Model::FileContentModel;
using Interfaces::Core::IImageIOService;
using Interfaces::Core::IImageMath;
using Interfaces::Core::IImageOperations;
using Platform::Log;
using Platform::Storage::StorageFile;

namespace {

// One queued file and its outcome. The worker fills either Result or Error; if both stay empty, no
// grey copy came of the image and Drain drops the entry without a report.
struct PendingMeasure {
    std::shared_ptr<StorageFile> File;
    std::uint64_t Size = 0;
    std::string Token;
    std::optional<ImageData> Result;
    std::exception_ptr Error;
    // Set in the posted callback, not on the worker, so that Drain sees it only after Result or
    // Error is in place.
    bool Done = false;
};

// Connected components of the link graph, by breadth-first search from every unvisited
// index upwards; each component lists its indices in ascending order.
std::vector<std::vector<std::size_t>> ConnectedComponents(const std::vector<std::vector<std::size_t>>& links) {
    // Links must be entered in both directions, because the search only follows links[current].
    // With 0-3 and 3-1 linked and 2 alone, the search from 0 visits 0, 3, 1, which is sorted to
    // {0, 1, 3}; then 2 forms a component of its own.
    std::vector<std::vector<std::size_t>> components;
    std::vector<bool> visited(links.size(), false);
    for (std::size_t start = 0; start < links.size(); ++start) {
        if (visited[start]) continue;
        visited[start] = true;
        std::queue<std::size_t> queue;
        queue.push(start);
        std::vector<std::size_t> component;
        while (!queue.empty()) {
            const std::size_t current = queue.front();
            queue.pop();
            component.push_back(current);
            for (std::size_t next : links[current]) {
                if (visited[next]) continue;
                // Marked when queued rather than when taken out, so an index reachable over two
                // neighbours enters the queue once.
                visited[next] = true;
                queue.push(next);
            }
        }
        std::sort(component.begin(), component.end());
        components.push_back(std::move(component));
    }
    return components;
}

// The components of a bucket as groups, each under a new identifier.
void AppendComponents(const std::vector<ImageData>& bucket, const std::vector<std::vector<std::size_t>>& links,
                      std::vector<AppearanceScan::Group>& result) {
    for (const auto& component : ConnectedComponents(links)) {
        const std::uint64_t id = AppearanceScan::NewGroupIdentifier();
        AppearanceScan::Group group;
        group.reserve(component.size());
        for (std::size_t index : component) {
            group.push_back(bucket[index]);
            // SimHash is what ties the members together once the groups are flattened into single
            // records.
            group.back().SimHash = id;
        }
        result.push_back(std::move(group));
    }
}

// Widened to 64 bits before subtracting: the distance between the two extremes of int32 is
// 4294967295, which would overflow a 32-bit result.
std::int64_t Diff(std::int32_t a, std::int32_t b) { return std::abs(static_cast<std::int64_t>(a) - b); }

} // namespace

// Held by shared pointer in the scan, its coroutines, the worker jobs and the posted callbacks, so
// a measure that finishes late still finds its queue.
struct AppearanceScan::State {
    std::vector<ImageData> imagesDataList;
    std::shared_ptr<IImageIOService> imageIOService;
    std::shared_ptr<IImageOperations> imageOperationsService;
    std::shared_ptr<IImageMath> imageMathService;
    std::deque<std::shared_ptr<PendingMeasure>> pending;
    FileFailureHandler onFailure;
    std::shared_ptr<Interfaces::IFileStorageContextService> fileStorage;
    // A coroutine waiting until at most waitLimit measures are pending.
    std::coroutine_handle<> waiter;
    std::size_t waitLimit = 0;

    // Takes the finished measures off the front of the queue, in order, and wakes the
    // waiter once enough room is made.
    void Drain() {
        // Stops at the first unfinished entry, which keeps hand-over order. If A, B and C are
        // queued and B finishes first, nothing moves; when A finishes, A and B leave together and
        // C stays.
        while (!pending.empty() && pending.front()->Done) {
            auto measure = std::move(pending.front());
            pending.pop_front();
            if (measure->Error) {
                ReportFailure(*measure);
            } else if (measure->Result) {
                imagesDataList.push_back(std::move(*measure->Result));
            }
        }
        // The slot is emptied before resuming, because the resumed coroutine may queue another
        // file and store itself here again before resume() returns.
        if (waiter && pending.size() <= waitLimit) std::exchange(waiter, {}).resume();
    }

    // Suspends the awaiting coroutine until at most limit measures are pending.
    struct PendingAtMost {
        std::shared_ptr<State> state;
        std::size_t limit;
        bool await_ready() const noexcept { return state->pending.size() <= limit; }
        void await_suspend(std::coroutine_handle<> h) {
            // There is one slot, so a second coroutine that suspends here would replace the first.
            // Calls that wait on the queue must therefore be awaited one after the other.
            state->waiter = h;
            state->waitLimit = limit;
        }
        void await_resume() const noexcept {}
    };

    IImageMath& Math() {
        static Operations::SkiaImageMathOperations fallback;
        return imageMathService ? *imageMathService : fallback;
    }

    // Runs in the middle of Drain. A standard exception thrown by the handler is logged here
    // instead of leaving Drain, which would otherwise skip the remaining entries and the wake-up
    // of the waiter.
    void ReportFailure(const PendingMeasure& measure) {
        try {
            if (onFailure) {
                onFailure(measure.File, measure.Size, measure.Token, measure.Error);
                return;
            }
            try {
                // Rethrown only to get at the message of the stored exception.
                std::rethrow_exception(measure.Error);
            } catch (const std::exception& e) {
                // The path (also inside most messages) is a file name from the disk.
                Log::Information("Could not measure image file: " + Log::Escaped(measure.File->Path()));
                Log::Error(Log::Escaped(e.what()));
            }
        } catch (const std::exception& e) {
            Log::Error(std::string("Reporting an image failure failed: ") + Log::Escaped(e.what()));
        }
    }
};

AppearanceScan::AppearanceScan() : state_(std::make_shared<State>()) {}
AppearanceScan::~AppearanceScan() = default;

// One worker thread still gives 2, eight give 8, and sixty-four give 16.
std::size_t AppearanceScan::MaxPendingMeasures() {
    // A measure holds a few rows of its image while it runs (the decoder's byte budget
    // bounds the formats decoded in one piece); this bounds the share of the worker threads
    // taken and the records waiting for the ones before them.
    return std::clamp<std::size_t>(Platform::WorkerPool::ThreadCount(), 2, 16);
}

void AppearanceScan::LoadImageCoreSearchServices() {
    try {
        state_->imagesDataList.clear();
        // A measure of an earlier scan that is still running keeps its own entry alive, but that
        // entry is no longer queued, so its result never reaches the new list.
        state_->pending.clear();
        auto& ioc = Platform::Ioc::Default();
        state_->imageIOService = ioc.GetService<IImageIOService>();
        state_->imageMathService = ioc.GetService<IImageMath>();
        state_->imageOperationsService = ioc.GetService<IImageOperations>();
        if (state_->imageIOService && state_->imageMathService && state_->imageOperationsService) {
            Log::Information("Image core services loaded successfully.");
        } else {
            Log::Error("One or more image services are not registered in the DI container.");
            // Thrown inside the try block so that this case passes through the same logging with
            // its trace before it reaches the caller.
            throw std::logic_error("Image services are not properly configured.");
        }
    } catch (const std::exception& e) {
        Log::Error(std::string("Error loading image core services: ") + Log::Escaped(e.what()) + "\n" +
                   ScanFailure::From(std::current_exception()).Trace);
        throw;
    }
}

void AppearanceScan::SetFileFailureHandler(FileFailureHandler handler) { state_->onFailure = std::move(handler); }

void AppearanceScan::SetFileStorageContextService(std::shared_ptr<Interfaces::IFileStorageContextService> storage) {
    state_->fileStorage = std::move(storage);
}

const std::vector<ImageData>& AppearanceScan::ImagesDataList() const { return state_->imagesDataList; }

std::optional<ImageData> AppearanceScan::Measure(IImageIOService& io, IImageOperations& operations, IImageMath& math,
                                                 const std::string& name, const std::string& path,
                                                 const Platform::DateTimeOffset& created, std::uint64_t fileSize,
                                                 const std::string& token) {
    // The centre colour and the grey copy are taken while the image is decoded, strip by
    // strip, so no full-size bitmap is held (a 24-megapixel photo would take 96 MB).
    auto rows = operations.BeginRowMeasures(100);
    // Has to come before CentreColour and Gray, which read what the rows have left in the
    // accumulator.
    io.ReadRows(path, *rows);
    ImageData data;
    data.Name = name;
    data.Path = path;
    data.Size = fileSize;
    data.CreatedStampDate = created;
    data.Token = token;
    data.CropColRectDeltaPrecision = rows->CentreColour();
    auto gray = rows->Gray();
    // The accumulator is released before the hash and the deltas are computed, since nothing below
    // needs it.
    rows.reset();
    if (!gray) return std::nullopt;
    MeasureGray(math, *gray, data);
    return data;
}

void AppearanceScan::MeasureGray(IImageMath& math, const Interfaces::Core::Bitmap& gray, ImageData& data) {
    const auto means = math.GetFiCorRegDeltaPrecision(&gray, 10);
    // This is the height of the grey copy, not of the source image. GroupByHeight uses it as its
    // key, so images whose copies differ in height are never compared.
    data.Height = gray.Height;
    // The five means arrive in the order top left, top right, centre, bottom left, bottom right;
    // the indexes here depend on it.
    data.TL = static_cast<std::int32_t>(means[0]);
    data.TR = static_cast<std::int32_t>(means[1]);
    data.CentreAVG = static_cast<std::int32_t>(means[2]);
    data.BL = static_cast<std::int32_t>(means[3]);
    data.BR = static_cast<std::int32_t>(means[4]);
    data.CentreDelta = math.GetMpointDelta(&gray);
    data.ArkSPDelta = math.GetArkSPDelta(&gray);
    data.PHash = math.GetPHash(&gray, 32, 8);
}

Platform::Task<void> AppearanceScan::CheckFilesBySimilarity(std::shared_ptr<StorageFile> file, std::uint64_t file_size,
                                                            std::string token) {
    // A local reference keeps the state alive while this coroutine is suspended, even if the scan
    // object goes away.
    auto state = state_;
    if (!file) throw std::invalid_argument("Value cannot be null. (Parameter 'file')");
    // The services are copied into locals for the worker job, which then keeps using the same ones
    // if a new scan loads others meanwhile.
    auto io = state->imageIOService;
    auto operations = state->imageOperationsService;
    auto math = state->imageMathService;
    if (!io || !operations || !math) throw std::logic_error("Image services are not properly configured.");

    auto measure = std::make_shared<PendingMeasure>();
    measure->File = file;
    measure->Size = file_size;
    measure->Token = token;
    // Queued before the job is submitted, so the place in the queue follows the order of the calls
    // and not the speed of the workers.
    state->pending.push_back(measure);

    auto& dispatcher = Platform::Dispatcher::Current();
    // Paired with EndBackgroundWork at the end of the job. The catch-all around Measure makes sure
    // a failing image cannot skip that call.
    dispatcher.BeginBackgroundWork();
    Platform::WorkerPool::Submit([state, measure, io, operations, math, &dispatcher] {
        try {
            measure->Result = Measure(*io, *operations, *math, measure->File->Name(), measure->File->Path(),
                                      measure->File->DateCreated(), measure->Size, measure->Token);
        } catch (...) {
            measure->Error = std::current_exception();
        }
        // The worker touches neither the queue nor the list; it hands the entry back, and the
        // callback does both. Posting comes before EndBackgroundWork, so the work is not counted
        // as finished while its callback has yet to be queued.
        dispatcher.Post([state, measure] {
            measure->Done = true;
            state->Drain();
        });
        dispatcher.EndBackgroundWork();
    });
    // Awaiters are named: GCC 12 may destroy an awaited temporary twice.
    State::PendingAtMost room{state, MaxPendingMeasures() - 1};
    co_await room;
}

Platform::Task<void> AppearanceScan::CompletePendingMeasures() {
    State::PendingAtMost allDone{state_, 0};
    co_await allDone;
}

Platform::Task<void> AppearanceScan::ProcessGroupedSimilarImageFiles() {
    auto state = state_;
    State::PendingAtMost allDone{state, 0};
    co_await allDone;
    // Empties the list on every way out, including an exception from the grouping or the storage,
    // so the records cannot leak into a later grouping.
    struct ClearList {
        State& s;
        ~ClearList() { s.imagesDataList.clear(); }
    } clearList{*state};

    auto groups = GroupFinal(state->imagesDataList, 10, 5);
    std::vector<FileContentModel> records;
    std::unordered_set<std::string> paths;
    for (const auto& group : groups) {
        for (const auto& member : group) {
            // A file handed over twice has the same path in both records and may even be grouped
            // with itself; it is stored once, with the identifier of the first group it appears
            // in.
            if (!paths.insert(member.Path).second) continue;
            FileContentModel record;
            record.Name = member.Name;
            record.AccessKey = member.Token;
            record.FileSize = member.Size;
            record.Path = member.Path;
            record.CreatedDate = CreatedDateText(member.CreatedStampDate);
            record.CreatedDateStamp = member.CreatedStampDate;
            record.SimHash = member.SimHash;
            records.push_back(std::move(record));
        }
    }
    // The groups hold full copies of the measures, which are no longer needed once the records
    // exist.
    groups.clear();
    // A storage set on this scan wins over the registered one. With neither, nothing is stored.
    auto storage = state_->fileStorage ? state_->fileStorage
                                       : Platform::Ioc::Default().GetService<Interfaces::IFileStorageContextService>();
    if (storage) storage->AddFiles(records);
}

std::vector<AppearanceScan::Group> AppearanceScan::GroupByHeight(const std::vector<ImageData>& samples) {
    std::vector<Group> buckets;
    std::map<std::int32_t, std::size_t> bucketOfHeight;
    for (const auto& sample : samples) {
        // The next free bucket index is offered and taken only for a new height. Heights 100, 80,
        // 100 give bucket 0, bucket 1 and then bucket 0 again.
        auto [it, inserted] = bucketOfHeight.try_emplace(sample.Height, buckets.size());
        if (inserted) buckets.emplace_back();
        buckets[it->second].push_back(sample);
    }
    return buckets;
}

// Compares each pair within a height bucket, so the cost grows with the square of the bucket size.
// Membership is transitive: if A links to B and B to C, all three form one group even when A and C
// do not match directly. An image without links comes back as a group of one, which GroupFinal
// relies on to find its singletons.
std::vector<AppearanceScan::Group> AppearanceScan::GroupByPhaseOne(const std::vector<ImageData>& samples,
                                                                   std::int32_t tol, std::int32_t rmsTol) {
    std::vector<Group> result;
    if (samples.empty()) return result;
    auto& math = state_->Math();
    for (const auto& bucket : GroupByHeight(samples)) {
        std::vector<std::vector<std::size_t>> links(bucket.size());
        for (std::size_t i = 0; i < bucket.size(); ++i) {
            for (std::size_t j = i + 1; j < bucket.size(); ++j) {
                const ImageData& a = bucket[i];
                const ImageData& b = bucket[j];
                const std::int32_t h = math.GetHammingDistance(a.PHash, b.PHash);
                int score = 0;
                score += h <= 12;
                score += Diff(a.CentreAVG, b.CentreAVG) <= tol;
                score += Diff(a.TL, b.TL) <= tol;
                score += Diff(a.TR, b.TR) <= tol;
                score += Diff(a.BL, b.BL) <= tol;
                score += Diff(a.BR, b.BR) <= tol;
                score += std::abs(a.ArkSPDelta - b.ArkSPDelta) <= rmsTol;
                score += std::abs(a.CentreDelta - b.CentreDelta) <= tol;
                // With the hash distance h at 4 the pair links whatever the means say; at 9 the
                // other seven tests must hold as well; at 13 it can never link, because the first
                // test fails and the score stays at 7 or less.
                if (score == 8 || h <= 5) {
                    links[i].push_back(j);
                    links[j].push_back(i);
                }
            }
        }
        AppendComponents(bucket, links, result);
    }
    return result;
}

// Phase two gives images that phase one left alone a second chance under a different rule: fewer
// measures, but with colour taken into account, which the grey copy cannot show.
std::vector<AppearanceScan::Group> AppearanceScan::GroupFinal(const std::vector<ImageData>& samples, std::int32_t tol,
                                                              std::int32_t rmsTol) {
    std::vector<Group> result;
    if (samples.empty()) return result;
    auto phaseOne = GroupByPhaseOne(samples, tol, rmsTol);
    if (phaseOne.empty()) return phaseOne;

    // Paths are told apart exactly: on this platform two paths that differ only in case
    // are two files, and matching them loosely would move a grouped image into phase two.
    std::unordered_set<std::string> singletonPaths;
    for (auto& group : phaseOne) {
        if (group.size() == 1) {
            singletonPaths.insert(group.front().Path);
        } else {
            result.push_back(std::move(group));
        }
    }
    if (singletonPaths.empty()) return result;
    std::vector<ImageData> singles;
    // Collected from the samples and not from phase one, whose groups are ordered by height
    // bucket, so phase two again sees the images in input order.
    for (const auto& sample : samples)
        if (singletonPaths.count(sample.Path) != 0) singles.push_back(sample);
    if (singles.empty()) return result;

    auto& math = state_->Math();
    for (const auto& bucket : GroupByHeight(singles)) {
        // A lone image has nothing to be compared with and yields no group here.
        if (bucket.size() < 2) continue;
        std::vector<std::vector<std::size_t>> links(bucket.size());
        for (std::size_t i = 0; i < bucket.size(); ++i) {
            for (std::size_t j = i + 1; j < bucket.size(); ++j) {
                const ImageData& a = bucket[i];
                const ImageData& b = bucket[j];
                // Both tests must hold. A pair at hash distance 8 whose top left means differ by
                // 11 fails phase one with a tolerance of 10, yet links here if its colour delta is
                // 1.5.
                if (math.GetHammingDistance(a.PHash, b.PHash) <= 12 &&
                    math.GetCropChromaDelta(a.CropColRectDeltaPrecision, b.CropColRectDeltaPrecision) <= 2.0) {
                    links[i].push_back(j);
                    links[j].push_back(i);
                }
            }
        }
        AppendComponents(bucket, links, result);
    }
    return result;
}

std::string AppearanceScan::CreatedDateText(const Platform::DateTimeOffset& stamp) {
    return Platform::DateTimeText::ToDisplayText(stamp);
}

std::uint64_t AppearanceScan::NewGroupIdentifier() {
    uuid_t guid;
    uuid_generate_random(guid);
    return Shared::Mivhash::CalculateHash(std::span<const std::uint8_t>(guid, sizeof guid), -1, 0);
}

} // namespace Velmora::Services
