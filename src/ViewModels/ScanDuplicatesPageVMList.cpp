// The result list: arranging the stored records into numbered sets, the select-by-folder
// menu, the summary and clearing.
#include "ViewModels/ScanDuplicatesPageVM.h"

#include "Interfaces/IJQSettingsContextService.h"
#include "Platform/Async/Awaitables.h"
#include "Platform/Log.h"
#include "Platform/Memory.h"
#include "Models/RowBlocks.h"
#include "Platform/Mvvm/ServiceCollection.h"
#include "Shared/Constants.h"
#include "Shared/PathText.h"
#include "Shared/Utility.h"
#include "ViewModels/PageMessages.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <stdexcept>
#include <unordered_set>
#include <utility>

namespace Velmora::ViewModels {

using DataModel::Model::SettingsModel;
using Platform::Task;
using Platform::Visibility;

namespace {

bool IsTextKeyed(SettingsModel::ScanAlgorithm algorithm) {
    return algorithm == SettingsModel::ScanAlgorithm::SameName || algorithm == SettingsModel::ScanAlgorithm::SameNameSize;
}

} // namespace

Task<void> ScanDuplicatesPageVM::ArrangeDuplicates() {
    auto self = shared_from_this();
    auto busy = TryEnterBusy();
    if (!busy) co_return;
    auto work = ArrangeDuplicates(std::move(busy), nullptr);
    co_await work;
}

SettingsModel ScanDuplicatesPageVM::StoredSettings() {
    return Platform::Ioc::Default().GetRequiredService<Interfaces::IJQSettingsContextService>()->JQSettings();
}

ScanDuplicatesPageVM::ListGrouping ScanDuplicatesPageVM::CurrentGrouping(SettingsModel::ScanAlgorithm algorithm) {
    ListGrouping grouping;
    if (IsTextKeyed(algorithm))
        grouping.Text = Shared::Utility::GetDuplicatesGroupingService<std::string>(algorithm);
    else
        grouping.Number = Shared::Utility::GetDuplicatesGroupingService<std::uint64_t>(algorithm);
    return grouping;
}

Task<void> ScanDuplicatesPageVM::ArrangeDuplicates(Busy busy, std::shared_ptr<void> engine) {
    auto self = shared_from_this();
    struct Arranged {
        ListGrouping Grouping;
        PreparedList List;
        ListedIdentities Identities;
        bool IsCopies = true;
    };
    std::optional<Arranged> arranged;
    std::exception_ptr failure;
    try {
        // The page is busy from here on: reading and grouping a large store takes a while.
        SetIsAnalyzing(true);
        // The settings, the records, the sets and the rows are read and made off the UI
        // thread (a store read can wait for a lock), and the records and sets freed there;
        // so is the status of every listed file, kept to tell a later change.
        const std::int64_t scanStartedNs = (listMadeAt_.UtcTicks() - Platform::DateTimeOffset::UnixEpochTicks) * 100;
        auto make = [store = FileStorageContextService(), commands = SharedRowCommands(), scanStartedNs]() {
            const auto settings = StoredSettings();
            const bool autoSelect = settings.DuplicatesSelection == SettingsModel::DuplicatesAutoSelection::Enable;
            Arranged made;
            made.Grouping = CurrentGrouping(settings.ScanAlgorithmType);
            // The store forms the sets itself where it can, so the records are never all
            // held at once; else every record is read and grouped here.
            if (auto read = ReadStoredList(*store, made.Grouping, Interfaces::StoredSetsQuery::Order::Stored, autoSelect,
                                           commands))
                made.List = std::move(*read);
            else if (made.Grouping.Text)
                made.List = PrepareList(made.Grouping.Text->GetGroups(store->GetFileContentModels()), autoSelect, commands);
            else
                made.List = PrepareList(made.Grouping.Number->GetGroups(store->GetFileContentModels()), autoSelect, commands);
            made.Identities = ReadListedIdentities(made.List.Rows, scanStartedNs);
            // What the store's read held (its sorts and pages) is free now.
            Platform::Memory::ReturnFreedPages();
            made.IsCopies = settings.ScanAlgorithmType == SettingsModel::ScanAlgorithm::SameContent;
            return made;
        };
        arranged = co_await Platform::RunOnWorkerAbandonable(std::move(make));
    } catch (...) {
        failure = std::current_exception();
    }
    // The records are read: another scan may write the store now.
    engine.reset();
    if (failure) {
        RecoverFromFailure();
        std::rethrow_exception(failure);
    }
    listGrouping_ = std::move(arranged->Grouping);
    listedIdentities_ = std::move(arranged->Identities);
    listIsCopies_ = arranged->IsCopies;
    auto work = ArrangeList(std::move(arranged->List), std::move(busy));
    co_await work;
}

Task<void> ScanDuplicatesPageVM::ArrangeList(PreparedList list, [[maybe_unused]] Busy busy, bool paceOpening) {
    // busy keeps the rows held until the whole list is built.
    auto self = shared_from_this();
    std::exception_ptr failure;
    try {
        auto work = ProcessDuplicates(std::move(list), paceOpening);
        co_await work;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        RecoverFromFailure();
        std::rethrow_exception(failure);
    }
}

// Rows are made as the records come, in any order, each put at its place; Finish puts
// them in list order with a header before each set. The rows are laid out with a slot for
// each set's header from the start, so the list is made in the same vector.
class ScanDuplicatesPageVM::ListMaker {
public:
    ListMaker(bool autoSelect, std::shared_ptr<const RowCommands> commands)
        : autoSelect_(autoSelect), commands_(std::move(commands)) {}
    ListMaker(const ListMaker&) = delete;
    ListMaker& operator=(const ListMaker&) = delete;

    // How many records each set has, in list order.
    void Layout(std::vector<std::uint32_t> setSizes) {
        std::size_t records = 0;
        setStarts_.clear();
        setStarts_.reserve(setSizes.size());
        for (auto size : setSizes) {
            setStarts_.push_back(records);
            records += size;
        }
        setSizes_ = std::move(setSizes);
        rows_.assign(records + setSizes_.size(), nullptr);
    }

    void Add(DataModel::Model::FileContentModel&& record, std::size_t place) {
        if (place >= rows_.size() - setSizes_.size()) return;
        // The set of the place: the last one starting at or before it; its header's slot and
        // those of the sets before it come first.
        const auto set = static_cast<std::size_t>(std::upper_bound(setStarts_.begin(), setStarts_.end(), place) -
                                                  setStarts_.begin()) - 1;
        auto row = Models::MakeRowIn<Models::FileContentModelToDisplay>(blocks_);
        row->FileSize = record.FileSize;
        row->AccessKey = texts_.Of(std::move(record.AccessKey));
        row->CreatedDate = texts_.Of(std::move(record.CreatedDate));
        row->SetPath(std::move(record.Path), &folders_);
        row->SetName(std::move(record.Name));
        row->SetCommands(commands_);
        rows_[place + set + 1] = std::move(row);
    }

    // A header row before each set's first record; that file row stays unchecked, the others
    // follow the automatic selection. A set none of whose records came is left out. The rows
    // go into parts of the prepared list, each made at its full size once.
    PreparedList Finish() {
        PreparedList list;
        std::unordered_set<std::string> folders;
        std::int32_t count = 0;
        std::size_t next = 0; // rows put in the list so far
        std::size_t slot = 0;
        auto put = [&](Row row) {
            if (list.Rows.empty() || list.Rows.back().size() == PreparedList::PartRows) {
                list.Rows.emplace_back();
                list.Rows.back().reserve(std::min(PreparedList::PartRows, rows_.size() - slot + 1));
            }
            list.Rows.back().push_back(std::move(row));
            ++next;
        };
        for (const auto size : setSizes_) {
            ++slot; // the set's header slot
            bool first = true;
            for (std::uint32_t i = 0; i < size; ++i, ++slot) {
                auto row = std::move(rows_[slot]);
                if (!row) continue;
                if (first) {
                    auto made = Models::MakeRowIn<Models::FileContentModelToDisplay>(blocks_);
                    made->DuplicateSetCount = ++count;
                    made->IsDuplicateSetCompleted = true;
                    put(std::move(made));
                    first = false;
                } else if (autoSelect_) {
                    row->SetFileChecked(true);
                    const auto room = std::numeric_limits<std::uint64_t>::max() - list.CheckedSize;
                    list.CheckedSize += row->FileSize < room ? row->FileSize : room;
                }
                if (row->HasPath()) {
                    auto folder = Shared::PathText::DirectoryName(*row->Path());
                    if (folder && !folder->empty() && folders.insert(*folder).second) list.Folders.push_back(std::move(*folder));
                }
                put(std::move(row));
            }
            if (!first) list.SetEnds.push_back(next);
        }
        // The last part is made for all the slots left; many records may not have come.
        if (!list.Rows.empty() && list.Rows.back().capacity() - list.Rows.back().size() > list.Rows.back().size() / 8)
            list.Rows.back().shrink_to_fit();
        rows_ = {};
        setSizes_ = {};
        setStarts_ = {};
        return list;
    }

private:
    bool autoSelect_;
    std::shared_ptr<const RowCommands> commands_;
    std::vector<std::uint32_t> setSizes_;
    std::vector<std::size_t> setStarts_; // the place of each set's first record
    std::vector<Row> rows_;              // a header slot before each set's records, by place
    // The rows themselves, made one after another: the list's memory goes back whole with it.
    Models::RowBlocks blocks_;
    Models::SharedTexts texts_;
    // The folder parts of the paths: a large tree has many folders, each shared by its rows.
    Models::SharedTexts folders_{65536};
};

template <typename T>
ScanDuplicatesPageVM::PreparedList ScanDuplicatesPageVM::PrepareList(Groups<T> groups, bool autoSelect,
                                                                     const std::shared_ptr<const RowCommands>& commands) {
    ListMaker maker(autoSelect, commands);
    std::vector<std::uint32_t> sizes;
    sizes.reserve(groups.size());
    for (const auto& group : groups) sizes.push_back(static_cast<std::uint32_t>(group.Items.size()));
    maker.Layout(std::move(sizes));
    std::size_t place = 0;
    for (auto& group : groups) {
        for (auto& record : group.Items) maker.Add(std::move(record), place++);
        // Each set's records go as soon as its rows are made, so both are never held whole.
        group.Items = {};
    }
    return maker.Finish();
}

std::optional<ScanDuplicatesPageVM::PreparedList>
ScanDuplicatesPageVM::ReadStoredList(Interfaces::IFileStorageContextService& store, const ListGrouping& grouping,
                                     Interfaces::StoredSetsQuery::Order order, bool autoSelect,
                                     const std::shared_ptr<const RowCommands>& commands) {
    auto query = grouping.Text ? grouping.Text->StoredSets() : grouping.Number ? grouping.Number->StoredSets() : std::nullopt;
    if (!query) return std::nullopt;
    query->SortOrder = order;
    ListMaker maker(autoSelect, commands);
    if (!store.ReadStoredSets(
            *query, [&](std::vector<std::uint32_t> setSizes) { maker.Layout(std::move(setSizes)); },
            [&](DataModel::Model::FileContentModel&& record, std::size_t place) { maker.Add(std::move(record), place); }))
        return std::nullopt;
    return maker.Finish();
}

Task<void> ScanDuplicatesPageVM::ProcessDuplicates(PreparedList list, bool paceOpening) {
    auto self = shared_from_this();
    SetFileContentModels(std::make_shared<Shared::FileRowList>());
    SetIsAnalyzing(true);
    PageMessages::SendScanState(true);
    const auto checksBefore = Models::FileContentModelToDisplay::CheckChangesOnThisThread();
    const auto checkedSize = list.CheckedSize;
    auto populate = PopulateFileContentModels(list, 0, paceOpening);
    const auto setCount = co_await populate;
    LoadSelectedFoldersIntoSelectionFilter(list.Folders);
    // What is left of the prepared list was allocated on a worker and is freed there too:
    // freeing its large buffers here would make the allocator tidy that worker's many
    // small freed blocks on the UI thread.
    auto release = [made = std::move(list)]() mutable {
        made = {};
        Platform::Memory::ReturnFreedPages();
    };
    co_await Platform::RunOnWorkerAbandonable(std::move(release));
    SetIsAnalyzing(false);
    // The size as made holds unless a row's check changed meanwhile (the user may check the
    // rows shown while the rest is added); reading every row here would hold the UI thread
    // for tens of milliseconds at a million rows.
    if (Models::FileContentModelToDisplay::CheckChangesOnThisThread() == checksBefore)
        UpdateDuplicateSummary(setCount, checkedSize);
    else
        UpdateDuplicateSummary(setCount);
    // With no duplicate there is nothing to sort, check or delete; a folder scan then resets
    // the page by itself, and a library scan is started again with Clear.
    const bool found = HasFileRow();
    SetSortButtonEnabled(found);
    SetClearButtonEnabled(found || IsUserLibraryScan());
    if (TotalDuplicatesSize() == 0 && !HasFileRow() && !IsUserLibraryScan()) {
        co_await Platform::Delay(2000);
        auto clear = ClearAfterConfirmation(true);
        co_await clear;
    }
    PageMessages::SendScanState(false);
}

// Appends the prepared rows set by set, many sets per notification: the first set alone and
// the opening rows a few sets a frame, so the view makes the delegates of the rows it shows
// over several frames; then as many batches a step as its time slice allows, after which the
// page paints and handles input.
Task<std::int32_t> ScanDuplicatesPageVM::PopulateFileContentModels(PreparedList& list, std::int32_t count,
                                                                   bool paceOpening) {
    auto self = shared_from_this();
    const auto pacing = fillPacing_;
    const auto stepIsUp = [&pacing](std::chrono::steady_clock::time_point stepStart) {
        return pacing.StepIsUp ? pacing.StepIsUp(stepStart) : std::chrono::steady_clock::now() - stepStart >= Platform::UiTimeSlice;
    };
    auto rows = FileContentModels();
    rows->Reserve(rows->size() + list.RowCount());
    std::size_t next = 0;  // the first row not yet appended, counted over all parts
    std::size_t part = 0;  // the part that row is in
    std::size_t taken = 0; // the rows of the parts before it
    std::size_t set = 0;   // the first set not yet appended
    auto stepStart = std::chrono::steady_clock::now();
    while (set < list.SetEnds.size()) {
        const bool opening = set == 0 || (paceOpening && next < pacing.OpeningRows);
        const std::size_t least = set == 0 ? 0 : opening ? pacing.OpeningStepRows : pacing.BatchRows;
        std::size_t end = list.SetEnds[set++];
        while (set < list.SetEnds.size() && end - next < least) end = list.SetEnds[set++];
        std::vector<Row> batch;
        batch.reserve(end - next);
        while (next < end) {
            auto& rowsOfPart = list.Rows[part];
            const auto from = next - taken;
            const auto upTo = std::min(rowsOfPart.size(), end - taken);
            batch.insert(batch.end(), std::make_move_iterator(rowsOfPart.begin() + static_cast<std::ptrdiff_t>(from)),
                         std::make_move_iterator(rowsOfPart.begin() + static_cast<std::ptrdiff_t>(upTo)));
            next = taken + upTo;
            if (upTo == rowsOfPart.size()) {
                // All its rows are in the shown list now.
                taken += rowsOfPart.size();
                rowsOfPart = {};
                ++part;
            }
        }
        rows->AddRange(std::move(batch));
        if (set == list.SetEnds.size()) break;
        if (opening) {
            co_await Platform::NextFrame();
            stepStart = std::chrono::steady_clock::now();
        } else if (stepIsUp(stepStart)) {
            co_await Platform::Delay(1);
            stepStart = std::chrono::steady_clock::now();
        }
    }
    co_return count + static_cast<std::int32_t>(list.SetEnds.size());
}

const std::shared_ptr<const ScanDuplicatesPageVM::RowCommands>& ScanDuplicatesPageVM::SharedRowCommands() {
    if (!rowCommands_) {
        std::weak_ptr<ScanDuplicatesPageVM> weak = weak_from_this();
        auto commands = std::make_shared<RowCommands>();
        commands->ViewFile = std::make_shared<Platform::RelayCommandOf<std::any>>([weak](std::any parameter) {
            if (auto self = weak.lock()) self->ViewFile(std::move(parameter));
        });
        commands->ViewFolder = std::make_shared<Platform::RelayCommandOf<std::any>>([weak](std::any parameter) {
            if (auto self = weak.lock()) self->ViewFolderOfDuplicate(std::move(parameter));
        });
        rowCommands_ = std::move(commands);
    }
    return rowCommands_;
}

ScanDuplicatesPageVM::Row ScanDuplicatesPageVM::MakeFileRow() {
    auto row = std::make_shared<Models::FileContentModelToDisplay>();
    row->SetCommands(SharedRowCommands());
    return row;
}

void ScanDuplicatesPageVM::LoadSelectedFoldersIntoSelectionFilter() {
    std::vector<std::string> resultFolders;
    std::unordered_set<std::string> seen;
    if (const auto& rows = FileContentModels()) {
        for (const auto& row : *rows) {
            if (!row->HasPath()) continue;
            auto directory = Shared::PathText::DirectoryName(*row->Path());
            if (directory && !directory->empty() && seen.insert(*directory).second) resultFolders.push_back(std::move(*directory));
        }
    }
    LoadSelectedFoldersIntoSelectionFilter(resultFolders);
}

// The chosen folders first, then each folder of a result file that is not listed yet.
void ScanDuplicatesPageVM::LoadSelectedFoldersIntoSelectionFilter(const std::vector<std::string>& resultFolders) {
    auto menu = std::make_shared<Shared::MenuItemList>();
    SetMenuFlyoutItems(menu);
    std::vector<std::shared_ptr<Models::MenuFlyoutItemModel>> entries;
    std::unordered_set<std::string> listed;
    auto add = [&](const std::string& path) {
        auto entry = std::make_shared<Models::MenuFlyoutItemModel>();
        entry->FolderPath = path;
        entry->FolderName = path;
        entry->SortByFolderCommand = SelectionCommand;
        entries.push_back(std::move(entry));
        listed.insert(path);
    };
    for (const auto& model : *FolderList()) add(model->FolderPath);
    for (const auto& folder : resultFolders)
        if (!listed.contains(folder)) add(folder);
    menu->AddRange(std::move(entries));
}

bool ScanDuplicatesPageVM::HasFileRow() const {
    const auto& rows = FileContentModels();
    if (!rows) return false;
    for (const auto& row : *rows)
        if (row->DuplicateSetCount == 0) return true;
    return false;
}

std::uint64_t ScanDuplicatesPageVM::CheckedSize() const {
    std::uint64_t total = 0;
    const auto& rows = FileContentModels();
    if (!rows) return 0;
    // Header rows never count, whatever a results file says about them.
    for (const auto& row : *rows) {
        if (row->DuplicateSetCount != 0 || !row->FileChecked()) continue;
        const auto room = std::numeric_limits<std::uint64_t>::max() - total;
        total += row->FileSize < room ? row->FileSize : room;
    }
    return total;
}

// ---- Clearing -------------------------------------------------------------------------

Platform::FireAndForget ScanDuplicatesPageVM::ClearScanResults() {
    auto self = shared_from_this();
    if (IsBusy()) co_return;
    auto clear = ClearAfterConfirmation(false);
    co_await clear;
}

Task<void> ScanDuplicatesPageVM::ClearAfterConfirmation(bool bypassBusy) {
    auto self = shared_from_this();
    if (HasFileRow()) {
        const auto answer = co_await PageMessages::Dialogs()->ShowNewScanSessionStartDialog();
        if (answer != Platform::ContentDialogResult::Primary) co_return;
        // Something may have taken the rows while the question was open.
        if (!bypassBusy && IsBusy()) co_return;
    }
    ClearContents();
}

void ScanDuplicatesPageVM::ClearContents() {
    FolderList()->Clear();
    if (FileContentModels()) FileContentModels()->Clear();
    if (MenuFlyoutItems()) MenuFlyoutItems()->Clear();
    loadedList_ = false;
    listedIdentities_.clear();
    iprogress->Report(0);
    SetIsFolderViewEnabled(true);
    SetFolderListVisibility(Visibility::Visible);
    SetProgressBarVisibility(Visibility::Visible);
    SetClearButtonEnabled(false);
    SetSortButtonEnabled(false);
    if (OwnsStoredRecords()) FileStorageContextService()->CleanFileContents();
    if (IsUserLibraryScan()) {
        SetIsFolderViewEnabled(false);
        CheckIsUserLibraryScan();
    }
}

template ScanDuplicatesPageVM::PreparedList
ScanDuplicatesPageVM::PrepareList<std::string>(Groups<std::string>, bool, const std::shared_ptr<const RowCommands>&);
template ScanDuplicatesPageVM::PreparedList
ScanDuplicatesPageVM::PrepareList<std::uint64_t>(Groups<std::uint64_t>, bool, const std::shared_ptr<const RowCommands>&);

} // namespace Velmora::ViewModels
