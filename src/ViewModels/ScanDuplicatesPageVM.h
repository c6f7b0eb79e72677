#pragma once
#include "Interfaces/IDuplicatesGroupingService.h"
#include "Interfaces/IFileStorageContextService.h"
#include "Models/DuplicateResultsSnapshot.h"
#include "Platform/Async/FireAndForget.h"
#include "Platform/Async/Progress.h"
#include "Platform/Async/Task.h"
#include "Platform/DateTimeOffset.h"
#include "Platform/Storage/StorageOptions.h"
#include "Shared/ScanDuplicatesPageVMBase.h"

#include <any>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace Velmora::Platform::Storage {
class StorageFile;
class StorageFolder;
} // namespace Velmora::Platform::Storage

namespace Velmora::ViewModels {

// The view model of the duplicate-scan page: the chosen folders, the scan, the result list
// with its checks and sort orders, deletion, backup, opening files and the results file.
//
// Held by shared_ptr (make it with Create): every running handler keeps the view model
// alive, rows and menu entries reach it weakly. While a scan with its population, a sort,
// a deletion, a backup or a load runs, the commands that change the rows do nothing.
class ScanDuplicatesPageVM : public Shared::ScanDuplicatesPageVMBase,
                             public std::enable_shared_from_this<ScanDuplicatesPageVM> {
    struct Token {};

public:
    using StorageFolderPtr = std::shared_ptr<Platform::Storage::StorageFolder>;
    using StorageFilePtr = std::shared_ptr<Platform::Storage::StorageFile>;
    using Row = std::shared_ptr<Models::FileContentModelToDisplay>;
    template <typename T>
    using Groups = std::vector<Interfaces::DuplicatesGroup<T>>;

    // Migrates the database, empties the stored duplicate records, reads the excluded
    // folders, then makes the folder list, the commands and the progress reporter.
    static std::shared_ptr<ScanDuplicatesPageVM> Create();
    explicit ScanDuplicatesPageVM(Token);
    ~ScanDuplicatesPageVM() override = default;

    // --- Folders and scanning ---
    Platform::FireAndForget AddFolder();
    // Adds a picked or dropped folder (none is ignored).
    Platform::Task<void> ProcessFolder(StorageFolderPtr folder);
    // parameter: the chosen folder itself, a shared_ptr<FolderModel>.
    Platform::FireAndForget ViewFolder(std::any parameter);
    Platform::Task<void> GenerateFolderTokens();
    Platform::FireAndForget ScanFolders();
    // Scans the user libraries when the page's kind is the library kind.
    Platform::FireAndForget CheckIsUserLibraryScan();
    // Reads every stored record and forms the sets on a worker, then fills the list (nothing
    // while the rows are held); completes once the list is complete.
    Platform::Task<void> ArrangeDuplicates();
    void LoadSelectedFoldersIntoSelectionFilter();
    Platform::FireAndForget ClearScanResults();
    void ClearContents();
    void Progress_ProgressChanged(double value);

    // --- Result list, checking and sorting ---
    void SelectOrUnselectFiles(std::string key);
    void SelectUnselectAll(bool state);
    void SelectAllDuplicates();
    void SelectionByFolder(const std::string& folderPath);
    void ShowDuplicatesSummary();
    Platform::FireAndForget SortDuplicateGroups(std::string key);

    // --- Deleting, backing up, opening, saving and loading ---
    Platform::FireAndForget DeleteDuplicates();
    Platform::FireAndForget BackupFiles();
    // The parameter of both is the row itself, a Row; anything else is ignored.
    Platform::FireAndForget ViewFile(std::any parameter);
    Platform::FireAndForget ViewFolderOfDuplicate(std::any parameter);
    Platform::FireAndForget SaveDuplicateResults();
    Platform::FireAndForget LoadDuplicateResults();
    Models::DuplicateResultsSnapshot CreateDuplicateResultsSnapshot() const;
    void ApplyDuplicateResultsSnapshot(const Models::DuplicateResultsSnapshot& snapshot);
    std::int32_t GetDuplicateSetCount() const;
    void UpdateDuplicateSummary(std::int32_t duplicateSetCount);

    // The reporter of scans and deletions; reports reach ScanProgress through the dispatcher.
    std::shared_ptr<Platform::IProgress<double>> iprogress;
    std::shared_ptr<Platform::Progress<double>> progress;

    // Whether the list came from a results file (its sets are not in the store).
    bool IsLoadedList() const { return loadedList_; }

    // How a list fill is spread over the window's turns. The rows are appended whole sets at
    // a time. The first set comes alone and the opening rows a few sets a frame (the view
    // makes a delegate for each row it shows, a millisecond or more each; a Sort's fill has
    // no opening); then each step
    // appends batches until its time is used up and hands the thread back.
    struct FillPacing {
        std::size_t BatchRows = 512;      // rows a notification at least
        std::size_t OpeningRows = 32;     // more than a tall window shows
        std::size_t OpeningStepRows = 6;  // rows a frame at least while the window fills
        // Whether the step that began at the given time has used its time, asked after each
        // batch; none: Platform::UiTimeSlice.
        std::function<bool(std::chrono::steady_clock::time_point stepStart)> StepIsUp;
    };
    void SetFillPacing(FillPacing pacing) { fillPacing_ = std::move(pacing); }

private:
    void CreateCommands();
    bool IsUserLibraryScan() const;
    // Whether this is the page made last. The stored records belong to it: an older page
    // still finishing work after it was left (a wait before clearing, a deletion) must not
    // empty them under the page that is shown now.
    bool OwnsStoredRecords() const;
    // Back to choosing folders and scan-state false, for a scan or arrangement that failed.
    void RecoverFromFailure();
    // After a scan's file pass: rethrows its failure once the page is usable again, else
    // starts the arrangement and shows the results panels. scanStarted is when the walk
    // was about to read the first file.
    // engine is the scan engine's reservation, held until this scan's records are read.
    // The file pass of a folder or library scan: prepare runs before the page shows the
    // analysis, query makes the walk's queries once the engine is initialised.
    Platform::FireAndForget RunFilePass(std::function<void()> prepare, std::function<Platform::Task<void>()> query);
    void AfterFilePass(Busy busy, std::shared_ptr<void> engine, std::exception_ptr failure,
                       Platform::DateTimeOffset scanStarted);
    Platform::Task<void> ArrangeDuplicates(Busy busy, std::shared_ptr<void> engine);

    // The two row commands; every file row shares them (the row is their parameter).
    using RowCommands = Models::FileRowCommands;
    // A result list made off the UI thread from the sets: header and file rows in list order,
    // the end of each set in Rows, and the distinct folders of the file rows in order of first
    // appearance (for the select-by-folder menu).
    // Who a listed file was when the list was made: a file equal to it is still the copy
    // that was compared. Stale marks a file whose status changed while the scan ran.
    struct ListedIdentity {
        std::uint64_t Size = 0;
        std::uint64_t Device = 0;
        std::uint64_t Inode = 0;
        std::int64_t ModifiedNanoseconds = 0;
        std::int64_t ChangedNanoseconds = 0;
        bool Stale = false;
    };
    // The listed files' identities by a hash of their path, sorted by it (no path held twice).
    // Each keeps its path's hash and one of the status it had: 16 bytes a listed file, where
    // the fields themselves took 48. Two paths of one hash are both kept: a file is taken as
    // listed when its status now hashes as one of its path hash's did, which any change to
    // its size, device, inode or times undoes (bar a 1 in 2^63 chance).
    class ListedIdentities {
    public:
        // Filled from several threads: Resize, then Set each entry once, then Seal.
        void Resize(std::size_t count) { byPath_.resize(count); }
        void Set(std::size_t index, const std::string& path, const ListedIdentity& identity) {
            // A stale identity equals no file: it is marked here and dropped by Seal.
            byPath_[index] = identity.Stale ? Kept{0, StaleMark}
                                            : Kept{std::hash<std::string>()(path),
                                                   StatusHash(identity.Size, identity.Device, identity.Inode,
                                                              identity.ModifiedNanoseconds, identity.ChangedNanoseconds)};
        }
        // After the last Set.
        void Seal();
        // Whether the file at path is, with the status it has now, the one that was listed.
        bool IsListed(const std::string& path, std::uint64_t size, std::uint64_t device, std::uint64_t inode,
                      std::int64_t modifiedNs, std::int64_t changedNs) const;
        void clear() { std::vector<Kept>().swap(byPath_); }

    private:
        struct Kept {
            std::size_t PathHash;
            std::uint64_t Status;
        };
        // Status hashes are odd: none is this.
        static constexpr std::uint64_t StaleMark = 0;
        static std::uint64_t StatusHash(std::uint64_t size, std::uint64_t device, std::uint64_t inode,
                                        std::int64_t modifiedNs, std::int64_t changedNs);
        std::vector<Kept> byPath_;
    };
    struct PreparedList {
        // The rows in list order, in parts of at most PartRows: the fill lets each part go
        // once its rows are in the shown list, so the two are never both held whole.
        static constexpr std::size_t PartRows = 16384;
        std::vector<std::vector<Row>> Rows;
        std::size_t RowCount() const {
            std::size_t n = 0;
            for (const auto& part : Rows) n += part.size();
            return n;
        }
        std::vector<std::size_t> SetEnds; // the row after each set's last, counted over all parts
        std::vector<std::string> Folders;
        // The size of the checked file rows as made, so the summary need not read every row
        // on the UI thread.
        std::uint64_t CheckedSize = 0;
    };
    // The grouping a shown list was made with; its sorts use the same one.
    struct ListGrouping {
        std::shared_ptr<Interfaces::IDuplicatesGroupingService<std::string>> Text;
        std::shared_ptr<Interfaces::IDuplicatesGroupingService<std::uint64_t>> Number;
    };
    // The settings row as it is now, and the grouping for a criterion; both safe on a worker.
    static DataModel::Model::SettingsModel StoredSettings();
    static ListGrouping CurrentGrouping(DataModel::Model::SettingsModel::ScanAlgorithm algorithm);
    // Makes a list's rows from the sets' records, one record at a time (on a worker).
    class ListMaker;
    // Runs on a worker: touches neither the view model nor the shown list.
    template <typename T>
    static PreparedList PrepareList(Groups<T> groups, bool autoSelect, const std::shared_ptr<const RowCommands>& commands);
    // The list of the grouping's sets in the given order, formed by the store and read one
    // record at a time; none when the grouping or the store cannot do that.
    static std::optional<PreparedList> ReadStoredList(Interfaces::IFileStorageContextService& store,
                                                      const ListGrouping& grouping, Interfaces::StoredSetsQuery::Order order,
                                                      bool autoSelect,
                                                      const std::shared_ptr<const RowCommands>& commands);
    const std::shared_ptr<const RowCommands>& SharedRowCommands();
    // paceOpening: the opening rows come a few sets a frame (see FillPacing); a Sort's view
    // reuses the delegates it parked when emptied, so its rows need not wait for frames.
    Platform::Task<void> ArrangeList(PreparedList list, Busy busy, bool paceOpening = true);
    Platform::Task<void> ProcessDuplicates(PreparedList list, bool paceOpening);
    Platform::Task<std::int32_t> PopulateFileContentModels(PreparedList& list, std::int32_t count, bool paceOpening);
    void LoadSelectedFoldersIntoSelectionFilter(const std::vector<std::string>& resultFolders);
    Platform::Task<void> ClearAfterConfirmation(bool bypassBusy);
    Row MakeFileRow();
    bool HasFileRow() const;
    std::uint64_t CheckedSize() const;
    // The summary with the checked size already known.
    void UpdateDuplicateSummary(std::int32_t duplicateSetCount, std::uint64_t checkedSize);

    // Deletes the checked rows' files; the sets of wholeSetsConfirmed (by header, none for
    // file rows above the first header) were confirmed to lose every copy.
    Platform::Task<void> ProcessDeletion(Platform::Storage::StorageDeleteOption deletionMode,
                                         std::int32_t checkedFilesCount,
                                         std::vector<const Models::FileContentModelToDisplay*> wholeSetsConfirmed = {});
    // Whether a member of the set that stays (unchecked) is still a copy apart from file: a
    // regular file, not the same file under another spelling, and unchanged on a list of copies.
    Platform::Task<bool> HasStandingCopy(const std::vector<Row>& members, StorageFilePtr file) const;
    // Takes out the headers of sets without a file row left, and counts the sets left.
    void RemoveEmptySetHeaders();
    // Tells that a scan was stopped because its records could not be stored.
    Platform::Task<void> TellStoreFailure(std::string reason);
    // The store's failed-write count when the running scan began; none between scans.
    std::optional<std::uint64_t> storeFailuresAtScan_;
    Platform::Task<void> RateApp(std::int32_t deletedCount);
    // The row's file, reached through its access-key folder and the path relative to it.
    static Platform::Task<StorageFilePtr> ReopenFile(Row row);
    // The row's access-key folder; a token the access list no longer holds is told as stale.
    static Platform::Task<StorageFolderPtr> AccessFolderOf(Row row);
    // Refuses a file that changed since the list was made: against its recorded identity on
    // a scanned list, by size and the results file's time on a loaded one.
    void CheckUnchanged(const Row& row, const StorageFilePtr& file) const;
    // The identity of every file row's file, read where it is called (a worker): the status
    // of each listed file as the list is made.
    static ListedIdentities ReadListedIdentities(const std::vector<std::vector<Row>>& rows, std::int64_t scanStartedNs);

    ListedIdentities listedIdentities_;
    // Whether the sets are copies (content, or a results file of unknown criterion), whose
    // kept member must also be unchanged; the other criteria ask only that it is there.
    bool listIsCopies_ = true;

    bool loadedList_ = false;
    FillPacing fillPacing_;
    ListGrouping listGrouping_;
    std::shared_ptr<const RowCommands> rowCommands_;
    // When the listed files were last seen as listed: the start of the scan (a file changed
    // while the walk ran may have been read before the change), or when a loaded results
    // file was written.
    Platform::DateTimeOffset listMadeAt_;
    std::optional<double> lastLoggedProgress_;
};

} // namespace Velmora::ViewModels
