#pragma once
#include "DataModel/Model/SettingsModel.h"
#include "Interfaces/IScanService.h"
#include "Platform/Storage/FileAttributes.h"
#include "Services/AppearanceScan.h"
#include "Services/ContentKeyTable.h"
#include "Services/TextKeyTable.h"
#include "Shared/FileContentModelComparer.h"
#include "Shared/FolderContentModelComparer.h"
#include "Shared/OpenTable.h"
#include "Shared/OrdinalIgnoreCaseComparer.h"

#include <atomic>
#include <chrono>
#include <coroutine>
#include <cstdint>
#include <deque>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace Velmora::Platform::Storage {
class FoundFiles;
class QueryOptions;
class StorageFile;
class StorageFileQueryResult;
struct BasicProperties;
} // namespace Velmora::Platform::Storage

namespace Velmora::Services {

// The scan engine behind both scans. All calls come on the UI thread, each awaited before
// the next; blocking file work runs on the workers.
class ScanService : public Interfaces::IScanService {
public:
    ScanService() = default;

    void Initialize(std::shared_ptr<Interfaces::IFileStorageContextService> fileStorageContextService,
                    std::shared_ptr<Interfaces::IScanComponentService> scanComponentService) override;
    void InitializeForEmptyFolderScan(std::shared_ptr<Interfaces::IFolderStorageContextService> folderStorageContextService) override;
    Platform::Task<void> GetQueryListFromFolders(std::vector<std::string> FolderTokens) override;
    Platform::Task<void> GetQueryListFromFolderModels(std::vector<Models::FolderModel> folderModels) override;
    void ReportCountTo(std::shared_ptr<Platform::IProgress<double>> progress) override;
    Platform::Task<void> ProcessFiles(std::shared_ptr<Platform::IProgress<double>> progress) override;
    Platform::Task<void> GetAllFoldersDeep(std::vector<std::shared_ptr<Platform::Storage::StorageFolder>> Folders) override;
    Platform::Task<void> CreateQueryOptionsForUserLibrary() override;
    // Ends a running walk at its next file: the records of the batches stored so far stay,
    // nothing more is stored, and the content keys not yet computed are dropped. A query
    // still reading its folder tree ends at its next folder and counts no file. The next
    // Initialize starts afresh.
    void Stop() override;
    std::shared_ptr<void> TryReserve() override;

    // The file's size and modification time, retrying a disconnected medium with growing
    // waits; nothing when they cannot be read (each failure logged).
    Platform::Task<std::optional<Platform::Storage::BasicProperties>> GetBasicPropertiesWithRetryAsync(
        std::shared_ptr<Platform::Storage::StorageFile> file, std::int32_t maxRetries);

    // The value shown for the files the queries have counted so far: in thousandths, growing
    // with every file and never reaching CountShare. The total is not known until the count
    // ends, so the files are shown on a scale they approach and never reach.
    static constexpr double CountShare = 0.30;
    // Files counted at which half of it is shown: at a million files a thousandth is still
    // some 13 000 files, about a second's count of a tree the cache no longer holds.
    static constexpr double CountHalfway = 1'000'000;
    static double CountedProgress(std::uint64_t files, double halfway = CountHalfway);
    // A test seam: the files counted at which the count shows half its share, from the next
    // Initialize on.
    void SetCountHalfway(double files) { countHalfway_ = files; }

    // Read access for the view models and tests.
    std::uint32_t TotalFilesCount() const { return totalFilesCount_; }
    std::size_t QueryCount() const { return QueryList.size(); }
    const Platform::Storage::QueryOptions* SearchQueryOptions() const { return searchQueryOptions_.get(); }
    bool FirstSeenMapsEmpty() const { return FilesData.empty() && NSHashFilesData.empty(); }
    // No content key is being computed on the workers.
    bool ContentKeysIdle() const { return contentKeys_.Idle(); }
    // A test seam: how much the store queue may hold while the store copies its log.
    void SetStoreQueueBytesWhileCopying(std::size_t bytes) {
        std::lock_guard lock(storeQueue_->Mutex);
        storeQueue_->MaxBytesWhileCopying = bytes;
    }

    // A test seam: how long the walk takes at least for a step of the shown value while the
    // store waits for the disk; 0 lets it run on as fast as the queue's room allows.
    void SetCopyPaceStep(std::chrono::milliseconds step) { copyPaceStep_ = step; }

private:
    std::weak_ptr<void> reservation_;
    // While the store waits for the disk, the walk moves on by a hundredth of its files (one
    // step of the shown value) per this time at most, so the queue's room lasts through a long wait.
    std::chrono::milliseconds copyPaceStep_{400};
    // Records in insertion order, a path at most once (the batch is stored in that order).
    // Equal paths are what makes records equal under Comparer, so only the paths are kept.
    // The paths are looked up by their hash among the records themselves, not copied: an
    // open table of places, with each record's hash kept beside it for the lookups and for
    // placing them again when the table grows.
    template <typename T, typename Comparer>
    class RecordSet {
    public:
        void Add(T record) {
            if (places_.Full()) Grow();
            const auto hash = record.Path ? HashOf(*record.Path) : 0;
            auto& place = places_.Probe(hash, [&](std::uint32_t held) { return Holds(held, record.Path, hash); });
            if (place != 0) return;
            place = static_cast<std::uint32_t>(items_.size() + 1);
            places_.Added();
            hashes_.push_back(hash);
            items_.push_back(std::move(record));
        }
        bool Contains(const std::string& path) const {
            const auto hash = HashOf(path);
            return places_.Find(hash, [&](std::uint32_t held) { return Holds(held, path, hash); }) != nullptr;
        }
        std::vector<T>& Items() { return items_; }
        std::size_t Count() const { return items_.size(); }

    private:
        // A place is a record's number + 1; 0: free.
        struct PlaceIsFree {
            bool operator()(std::uint32_t held) const { return held == 0; }
        };
        static std::size_t HashOf(const std::string& path) { return std::hash<std::string>()(path); }
        template <typename P>
        bool Holds(std::uint32_t held, const P& path, std::size_t hash) const {
            return hashes_[held - 1] == hash && items_[held - 1].Path == path;
        }
        // Places every record again by its kept hash, in the order they were added.
        void Grow() {
            places_.GrowFrom([this](const auto& place) {
                for (std::size_t i = 0; i < items_.size(); ++i) place(hashes_[i], static_cast<std::uint32_t>(i + 1));
            });
        }
        // Room for most batches' records; larger sets (the empty folders) grow from there.
        Shared::OpenTable<std::uint32_t, PlaceIsFree> places_{256};
        std::vector<std::size_t> hashes_;
        std::vector<T> items_;
    };
    // A file of the walk by its place among its query's files (held by the query for the
    // whole walk), so a remembered file costs no file object.
    struct WalkedFile {
        const Platform::Storage::FoundFiles* Files = nullptr;
        std::uint32_t Index = 0;
        std::string Path() const;
        bool operator==(const WalkedFile&) const = default;
    };
    struct WalkedFileHash {
        std::size_t operator()(const WalkedFile& f) const noexcept {
            return std::hash<const void*>()(f.Files) ^ (std::size_t{f.Index} * 0x9E3779B97F4A7C15ULL);
        }
    };
    // The first file seen of a key: its query's token (held once per walk) and the file.
    struct FirstSeen {
        const std::string* TokenText = nullptr;
        WalkedFile File;
        const std::string& Token() const { return *TokenText; }
        std::string Path() const { return File.Path(); }
    };
    using QueryFolder = std::shared_ptr<Platform::Storage::StorageFolder>;
    using StorageFilePtr = std::shared_ptr<Platform::Storage::StorageFile>;

    // Set-up and queries (ScanService.cpp)
    void LoadImageCoreSearchServices();
    bool IsImageScanComponent() const;
    Platform::Task<void> AddQueryForFolder(QueryFolder folder, bool retryWithoutIndexer);
    Platform::Task<void> ShowTokenFailure(const std::string& token, std::exception_ptr failure);
    // The three error lines of a file the walk could not check.
    static void LogFileFailure(const std::string& path, std::uint64_t size, const std::string& token,
                               std::exception_ptr failure);

    // Walk (ScanServiceWalk.cpp)
    // What the checks of one batch will read from disk, read at once on a worker: the first
    // files they reopen and, for content keys, the status of the files they pair.
    struct BatchLookups {
        struct Reopened {
            StorageFilePtr File;
            std::exception_ptr Error;
            // Its record as a pair would give it, made ahead (its size and key set by the check).
            std::optional<DataModel::Model::FileContentModel> Record;
        };
        std::unordered_map<WalkedFile, Reopened, WalkedFileHash> FirstFiles;
        // The status the enumeration read of the batch's files that will pair, by their place
        // from Start among Files' files; none for the others.
        const Platform::Storage::FoundFiles* Files = nullptr;
        std::uint32_t Start = 0;
        std::vector<std::optional<ContentHasher::Stamp>> CurrentStatus;
        // The records of the batch's files that will pair, made ahead, by the same places.
        std::vector<std::optional<DataModel::Model::FileContentModel>> Records;
    };
    // A batch as the walk takes it: its file objects and its lookups, made on a worker.
    struct PreparedBatch {
        std::vector<StorageFilePtr> Files;
        BatchLookups Lookups;
    };
    // The walk's first-seen rule, run ahead of the walk by the batches' preparation.
    struct Forecaster;
    // The files of a content walk that no other file of the walk can pair with.
    struct LoneFiles;
    // Returns the progress shown meanwhile; from: the value shown before (the count's).
    Platform::Task<double> StartContentKeys(std::shared_ptr<Platform::IProgress<double>> progress, double from);
    // A file kept only online (its attribute text is "Archive, LocallyIncomplete").
    static bool OnlineOnly(Platform::Storage::FileAttributes attributes);
    // The queries' files, batch by batch; true when the walk was stopped.
    // shownBefore: the progress already shown (the walk's values take over once higher).
    Platform::Task<bool> WalkQueries(std::shared_ptr<Platform::IProgress<double>> progress,
                                     DataModel::Model::SettingsModel::ScanAlgorithm algorithm, bool appearance,
                                     double shownBefore);
    // Makes, on one worker trip, the file objects of up to `batches` batches of files from
    // start, each batch with the reads its checks will need, in walk order; walked are the
    // batches before, let go of there.
    // token: the query's; the tokens of the queries before are the forecaster's.
    Platform::Task<std::vector<PreparedBatch>> PrepareBatches(std::shared_ptr<const Platform::Storage::FoundFiles> files,
                                                              std::uint32_t start, std::uint32_t batches, std::string token,
                                                              std::vector<PreparedBatch> walked);
    // A file's record for a pair, before its size and key are set.
    static DataModel::Model::FileContentModel Record(const Platform::Storage::StorageFile& file, const std::string& token,
                                                     std::uint64_t size);
    // The records of a pair, taken from those made ahead when they are there.
    DataModel::Model::FileContentModel FirstRecord(const FirstSeen& first, const Platform::Storage::StorageFile& firstFile,
                                                   std::uint64_t size);
    DataModel::Model::FileContentModel CurrentRecord(const Platform::Storage::StorageFile& current, const std::string& token,
                                                     std::uint64_t size);
    // One file of the walk: skipped when online only or already walked, else its size read
    // and the criterion's check run; a failing check is logged and the walk goes on.
    Platform::Task<void> WalkFile(StorageFilePtr file, const std::string& token,
                                  DataModel::Model::SettingsModel::ScanAlgorithm algorithm, bool appearance);
    // WalkFile without a coroutine of its own, for a file whose size came with the query
    // and whose check needs nothing that is not at hand; false (and nothing done) otherwise.
    bool WalkFileAtOnce(const StorageFilePtr& file, const std::string& token,
                        DataModel::Model::SettingsModel::ScanAlgorithm algorithm, bool appearance);
    // Whether the walk passes over the file (kept only online, or reached before), with its
    // log line.
    bool PassesOver(const Platform::Storage::StorageFile& file);
    // The check of the file when all it needs is at hand; false (and nothing changed) when
    // it must wait or read.
    bool CheckAtOnce(const Platform::Storage::StorageFile& file, std::uint64_t size, const std::string& token,
                     DataModel::Model::SettingsModel::ScanAlgorithm algorithm, bool appearance);
    // The first file of a pair as read ahead for the batch; none when it was not.
    const StorageFilePtr* ReopenedAhead(const FirstSeen& first) const;
    // Stores one batch's records on the pool's serial lane, so the walk goes on meanwhile.
    void StoreBatch(std::vector<DataModel::Model::FileContentModel> records);
    // Whether the store takes another batch without the walk waiting.
    bool RoomInStoreNow() const;
    // Whether the store waits for the disk with more than the usual few batches waiting.
    bool StoreWaitsForDisk() const {
        std::lock_guard lock(storeQueue_->Mutex);
        return storeQueue_->WaitingForDisk() && storeQueue_->Unstored >= storeQueue_->MaxBatches;
    }
    bool StoreFailed() const {
        std::lock_guard lock(storeQueue_->Mutex);
        return storeQueue_->Failed;
    }
    // Waits for the batch store under way, if any.
    Platform::Task<void> FinishStore();
    bool StopRequested() const { return stopRequested_ && stopRequested_->load(); }
    Platform::Task<void> CheckFilesBySimilarity(StorageFilePtr current_file, std::uint64_t file_size, std::string token);
    Platform::Task<void> ProcessGroupedSimilarImageFiles();

    // Checks (ScanServiceChecks.cpp)
    Platform::Task<void> CheckFilesBySize(StorageFilePtr current_file, std::uint64_t file_size, std::string token);
    Platform::Task<void> CheckFilesByName(StorageFilePtr current_file, std::uint64_t file_size, std::string token);
    Platform::Task<void> CheckFilesByNameSize(StorageFilePtr current_file, std::uint64_t file_size, std::string token);
    Platform::Task<void> CheckFilesByContent(StorageFilePtr current_file, std::uint64_t file_size, std::string token);
    Platform::Task<void> CheckFilesByNameKey(StorageFilePtr current_file, std::uint64_t file_size, std::string token,
                                             std::string key, bool byNameOnly);
    Platform::Task<StorageFilePtr> ReopenFirstFile(const FirstSeen& first);
    // The status of the file the walk is at as read ahead for its batch; none when it was not.
    std::optional<ContentHasher::Stamp> StatusNow() const;
    // The records of a pair: the first file's once per batch, then the current file's.
    void AddKeyedPair(const Platform::Storage::StorageFile& firstFile, const FirstSeen& first, std::uint64_t hash1,
                      const Platform::Storage::StorageFile& current, const std::string& token, std::uint64_t size,
                      std::uint64_t hash2);
    void AddNamedPair(const Platform::Storage::StorageFile& firstFile, const FirstSeen& first,
                      const Platform::Storage::StorageFile& current, const std::string& token, std::uint64_t size,
                      const std::string& key, bool byNameOnly);
    // The first file seen of this size; none when this is the first (the file the walk is
    // at is then remembered).
    std::optional<FirstSeen> FirstOfSize(std::uint64_t file_size, const std::string& token);
    // The walk's copy of a token, which lives as long as the walk.
    const std::string* StableToken(const std::string& token);
    // Both records of a matched pair, each path once per batch.
    void AddPair(DataModel::Model::FileContentModel first, DataModel::Model::FileContentModel current);

    // Empty folders (ScanServiceEmptyFolders.cpp): records the empty ones among the given
    // subfolders and walks the others, skipping (with a warning) those that cannot be read.
    // recorded: the folders (device, inode) recorded so far in this walk.
    Platform::Task<void> GetSubFoldersRecursive(std::vector<QueryFolder> subfolders, std::string accessToken,
                                                std::set<std::pair<std::uint64_t, std::uint64_t>>& recorded);

    std::shared_ptr<Interfaces::IFileStorageContextService> _fileStorageContextService;
    std::shared_ptr<Interfaces::IFolderStorageContextService> _folderStorageContextService;
    std::vector<std::pair<std::shared_ptr<Platform::Storage::StorageFileQueryResult>, std::uint32_t>> QueryList;
    std::shared_ptr<Platform::Storage::QueryOptions> searchQueryOptions_;
    std::uint32_t totalFilesCount_ = 0;
    std::unordered_map<std::uint64_t, FirstSeen> FilesData;
    // Keyed by the upper-cased key (OrdinalIgnoreCaseComparer::Fold), so each file's key is
    // folded once rather than at every hash and comparison. Its entries take no allocation
    // each, so letting a large walk's table go frees a few large blocks.
    TextKeyTable<FirstSeen> NSHashFilesData;
    RecordSet<DataModel::Model::FileContentModel, Shared::FileContentModelComparer> FileSameContentModelsList;
    RecordSet<DataModel::Model::FolderContentModel, Shared::FolderContentModelComparer> FolderContentModelsHashSet;
    std::shared_ptr<Interfaces::IScanComponentService> scanServiceType;
    // Content keys of the current walk, each file's computed once.
    ContentKeyTable contentKeys_;
    // Set by Stop; a new one per Initialize.
    std::shared_ptr<std::atomic<bool>> stopRequested_ = std::make_shared<std::atomic<bool>>(false);
    // The files the queries counted, told by the threads that read the trees, and the value
    // shown for them; a new one per Initialize.
    struct Counting {
        double Halfway = CountHalfway;
        std::atomic<std::uint64_t> Files{0};
        std::atomic<double> Shown{0};
        std::mutex Mutex; // over a report, so the reports are posted in the order of their values
        std::shared_ptr<Platform::IProgress<double>> Progress;
        bool Over = false; // the walk has begun: the count shows nothing more
        void Add(std::size_t files);
    };
    std::shared_ptr<Counting> counting_ = std::make_shared<Counting>();
    double countHalfway_ = CountHalfway;
    // A new query of the scan: stopped with the scan, its count shown.
    void Watch(Platform::Storage::StorageFileQueryResult& query) const;
    // The folder of each token the walk took, so first files are reopened without going
    // through the stored folder-access list.
    std::unordered_map<std::string, QueryFolder> walkFolders_;
    std::deque<std::string> walkTokens_;
    BatchLookups lookups_;
    std::shared_ptr<Forecaster> forecaster_;
    // Found by StartContentKeys, for the walk that follows.
    std::shared_ptr<const LoneFiles> loneFiles_;
    // WalkFileAtOnce passed the file the walk is at and left its check to WalkFile.
    bool checkPending_ = false;
    // The batches walked and not yet stored, taken by the store on the serial lane in order.
    struct StoreQueue {
        // Batches that may wait for the store while the walk goes on. A batch's look-ahead
        // then starts only after the batch MaxBatches + 2 back has been stored. Without
        // content keys the walk is quicker than the store: more batches may wait, so the walk
        // goes on while a write takes the ones before and each write takes more of them.
        static constexpr std::size_t MaxContentBatches = 4;
        static constexpr std::size_t MaxOtherBatches = 12;
        std::size_t MaxBatches = MaxContentBatches; // set for each walk
        // While the store copies its log into the database file (the disk syncs take most of
        // a second on a busy disk, and only the largest scans get there), or a write has
        // waited for a busy disk for SlowWrite, the walk runs on until the queue holds this
        // much, and then at the store's pace until it is back within MaxBatches: the wait
        // does not hold progress up, nor does the backlog after it.
        std::size_t MaxBytesWhileCopying = 32U << 20;
        static constexpr std::chrono::milliseconds SlowWrite {150};
        // Batches written in one transaction at most, so a backlog frees room as it goes.
        static constexpr std::size_t MaxBatchesPerWrite = 8;

        mutable std::mutex Mutex;
        std::deque<std::vector<DataModel::Model::FileContentModel>> Pending;
        std::size_t Unstored = 0;      // pending or being written
        std::size_t UnstoredBytes = 0; // what those batches hold, about
        bool Copying = false;          // the store is copying its log
        bool CatchingUp = false;       // the queue grew during a wait for the disk and is not back yet
        bool Draining = false;         // a store on the serial lane takes what comes
        bool Failed = false;           // a write failed; FinishStore passes the failure on
        std::optional<std::chrono::steady_clock::time_point> WriteBegan; // of the write under way
        // Whether the store waits for the disk: it copies its log, or its write runs long.
        bool WaitingForDisk() const {
            return Copying || (WriteBegan && std::chrono::steady_clock::now() - *WriteBegan >= SlowWrite);
        }
        bool HasRoom() const {
            return Failed || Unstored < MaxBatches ||
                   ((CatchingUp || WaitingForDisk()) && UnstoredBytes < MaxBytesWhileCopying);
        }
        // The walk waiting for fewer unstored batches, the dispatcher it resumes on, and the
        // number of its wait (a check of an earlier wait must not resume a later one).
        std::coroutine_handle<> Waiter;
        Platform::IDispatcher* WaiterDispatcher = nullptr;
        std::uint64_t Waits = 0;
        // Resumes the waiting walk if there is room now; with the lock held.
        void ResumeWalkIfRoom();
    };
    // While the walk waits for room, looks again now and then whether the write under way has
    // come to wait for the disk (nothing else tells the walk then).
    static void WatchSlowWrite(std::shared_ptr<StoreQueue> queue, std::uint64_t wait);
    // Resumes once the store queue has room, or a write failed.
    struct RoomInStore {
        std::shared_ptr<StoreQueue> Queue;
        bool await_ready() const noexcept { return false; }
        bool await_suspend(std::coroutine_handle<> h);
        void await_resume() const noexcept {}
    };
    std::shared_ptr<StoreQueue> storeQueue_ = std::make_shared<StoreQueue>();
    // The stores under way, oldest first, while the walk goes on.
    std::deque<Platform::Task<void>> storing_;
    // Files already walked, by device and inode: a file reached through two paths is checked
    // once. With one query only files of more than one link are kept here. The files stay
    // held by their queries for the whole walk.
    struct FileIdHash {
        std::size_t operator()(const std::pair<std::uint64_t, std::uint64_t>& id) const noexcept {
            return std::hash<std::uint64_t>()(id.first * 0x9E3779B97F4A7C15ULL ^ id.second);
        }
    };
    std::unordered_map<std::pair<std::uint64_t, std::uint64_t>, WalkedFile, FileIdHash> seenFiles_;
    // The file the walk is at; the checks remember it by its place when it is a first file.
    WalkedFile walkAt_;
    // The appearance criterion's measuring and grouping.
    AppearanceScan appearanceScan_;
};

} // namespace Velmora::Services
