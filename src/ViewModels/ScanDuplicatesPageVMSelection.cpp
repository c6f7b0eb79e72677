// Checking rows in bulk and sorting the sets.
#include "ViewModels/ScanDuplicatesPageVM.h"

#include "Platform/Async/Awaitables.h"
#include "Platform/Log.h"
#include "Platform/Memory.h"
#include "Platform/Mvvm/Messenger.h"
#include "Services/DuplicatesGroupingByContentService.h"
#include "Shared/AppMessenger.h"
#include "Shared/Constants.h"
#include "Shared/PathText.h"
#include "Shared/Utility.h"
#include "Tamsel/FileService.h"
#include "ViewModels/LoadedResultRecords.h"
#include "ViewModels/PageMessages.h"

#include <algorithm>
#include <iterator>

namespace Velmora::ViewModels {

using DataModel::Model::FileContentModel;
using DataModel::Model::SettingsModel;
namespace C = Shared::Constants;

namespace {

// How many rows a sort takes out of the shown list in one step.
constexpr std::size_t EmptyingSliceRows = 16384;

using Order = Interfaces::StoredSetsQuery::Order;

// The grouping operation of a sort key, and the same order as the store forms it; null for
// any other text (keys compare exactly).
template <typename T>
auto SortOperation(const std::string& key) {
    using Service = Interfaces::IDuplicatesGroupingService<T>;
    using Operation = typename Service::Groups (Service::*)(const typename Service::Records&) const;
    struct Sort {
        const char* Key;
        Operation Grouping;
        Order Stored;
    };
    static const Sort sorts[] = {
        {C::SORTBYNAME, &Service::GetSortedGroupsByName, Order::Name},
        {C::SORTBYNAMEDESCENDING, &Service::GetSortedGroupsByNameDescending, Order::NameDescending},
        {C::SORTBYNAMELENGTH, &Service::GetSortedGroupsByNameLength, Order::NameLength},
        {C::SORTBYNAMELENGTHDESCENDING, &Service::GetSortedGroupsByNameLengthDescending, Order::NameLengthDescending},
        {C::SORTBYSIZE, &Service::GetSortedGroupsBySize, Order::Size},
        {C::SORTBYSIZEDESCENDING, &Service::GetSortedGroupsBySizeDescending, Order::SizeDescending},
        {C::SORTBYPATH, &Service::GetSortedGroupsByPath, Order::PathLength},
        {C::SORTBYPATHDESCENDING, &Service::GetSortedGroupsByPathDescending, Order::PathLengthDescending},
        {C::SORTBYCREATED_DATE_OLD_FIRST, &Service::GetSortedGroupsByCreatedDateOldFirst, Order::CreatedOldFirst},
        {C::SORTBYCREATED_DATE_NEW_FIRST, &Service::GetSortedGroupsByCreatedDateNewFirst, Order::CreatedNewFirst},
    };
    for (const auto& sort : sorts)
        if (key == sort.Key) return std::pair{sort.Grouping, sort.Stored};
    return std::pair{Operation{}, Order::Stored};
}

template <typename T>
typename Interfaces::IDuplicatesGroupingService<T>::Groups Sorted(const Interfaces::IDuplicatesGroupingService<T>& grouping,
                                                                  const std::string& key,
                                                                  const std::vector<FileContentModel>& records) {
    return (grouping.*SortOperation<T>(key).first)(records);
}

} // namespace

// The row walks run directly on the UI thread, before the summary is taken.
void ScanDuplicatesPageVM::SelectOrUnselectFiles(std::string key) {
    if (IsBusy()) return;
    SetIsAnalyzing(true);
    PageMessages::SendScanState(true);
    if (key == C::UNSELECT_ALL) {
        SelectUnselectAll(false);
    } else if (key == C::SELECT_DUPES) {
        SelectAllDuplicates();
    } else if (key == C::SELECT_ALL) {
        SelectUnselectAll(true);
    } else {
        SelectionByFolder(key);
        Platform::WeakReferenceMessenger::Default().Send(Shared::AppMessenger(Shared::AppMessenger::MessageType::CloseSelectionMenuFlyout));
    }
    SetIsAnalyzing(false);
    ShowDuplicatesSummary();
}

void ScanDuplicatesPageVM::SelectUnselectAll(bool state) {
    if (!FileContentModels()) return;
    for (const auto& row : *FileContentModels())
        if (row->DuplicateSetCount == 0) row->SetFileChecked(state);
}

void ScanDuplicatesPageVM::SelectAllDuplicates() {
    if (!FileContentModels()) return;
    const auto& rows = *FileContentModels();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i]->DuplicateSetCount != 0) continue;
        // Positional: the file right under a header (or at the very top) stays unchecked.
        const bool afterFile = i > 0 && rows[i - 1]->DuplicateSetCount <= 0;
        rows[i]->SetFileChecked(afterFile);
    }
}

void ScanDuplicatesPageVM::SelectionByFolder(const std::string& folderPath) {
    if (!FileContentModels()) return;
    for (const auto& row : *FileContentModels()) {
        if (row->DuplicateSetCount != 0) continue;
        std::optional<std::string> directory;
        if (row->HasPath()) directory = Shared::PathText::DirectoryName(*row->Path());
        row->SetFileChecked(directory && *directory == folderPath);
    }
}

void ScanDuplicatesPageVM::ShowDuplicatesSummary() {
    SetTotalDuplicatesSize(CheckedSize());
    Platform::Log::Information("Duplicates size: " +
                               Tamsel::FileService::GetFileSizeInFormatForJQApp(static_cast<float>(TotalDuplicatesSize())));
    PageMessages::SendScanState(false);
}

Platform::FireAndForget ScanDuplicatesPageVM::SortDuplicateGroups(std::string key) {
    auto self = shared_from_this();
    auto busy = TryEnterBusy();
    if (!busy) co_return;
    Platform::Log::Information("Sort filter used: " + key);
    // The shown rows leave the list now and are freed on a worker, not here. A long list is
    // taken out in slices from its end, so the page keeps painting while the views let go.
    std::vector<std::vector<Row>> slices; // last rows first
    if (auto rows = FileContentModels()) {
        while (!rows->empty()) {
            const auto count = std::min(rows->size(), EmptyingSliceRows);
            const auto first = rows->Items().end() - static_cast<std::ptrdiff_t>(count);
            slices.emplace_back(first, rows->Items().end());
            if (count == rows->size()) {
                rows->Clear();
                break;
            }
            rows->RemoveRange(rows->size() - count, count);
            co_await Platform::Delay(1);
        }
    }
    // The rows in list order again, put together on the worker.
    auto joined = [](std::vector<std::vector<Row>>& parts) {
        std::vector<Row> rows;
        for (auto part = parts.rbegin(); part != parts.rend(); ++part)
            rows.insert(rows.end(), std::make_move_iterator(part->begin()), std::make_move_iterator(part->end()));
        parts.clear();
        return rows;
    };
    if (!SortOperation<std::uint64_t>(key).first) {
        auto release = [rows = std::move(slices)]() mutable {
            rows.clear();
            Platform::Memory::ReturnFreedPages();
        };
        co_await Platform::RunOnWorkerAbandonable(std::move(release));
        co_return;
    }

    std::optional<PreparedList> prepared;
    std::exception_ptr failure;
    try {
        SetIsAnalyzing(true);
        PageMessages::SendScanState(true);
        // The settings and records are read, the sets sorted and the rows made on a worker.
        const auto commands = SharedRowCommands();
        if (loadedList_) {
            // A loaded list is not in the store: its own sets are regrouped by set number.
            auto make = [rows = std::move(slices), joined, key, commands]() mutable {
                const bool autoSelect = StoredSettings().DuplicatesSelection == SettingsModel::DuplicatesAutoSelection::Enable;
                auto records = LoadedResultRecords::FromRows(Shared::FileRowList(joined(rows)));
                const Services::DuplicatesGroupingByContentService grouping;
                return PrepareList(Sorted<std::uint64_t>(grouping, key, records), autoSelect, commands);
            };
            prepared = co_await Platform::RunOnWorkerAbandonable(std::move(make));
        } else {
            // A scanned list is sorted with the grouping it was made with, whatever the
            // settings say now: another criterion would form other sets from the same records.
            // A page that made no list yet falls back to the criterion as it is now.
            auto make = [rows = std::move(slices), store = FileStorageContextService(), grouping = listGrouping_, key,
                         commands]() mutable {
                rows.clear();
                // The shown list's memory serves the new one.
                Platform::Memory::ReturnFreedPages();
                const auto settings = StoredSettings();
                const bool autoSelect = settings.DuplicatesSelection == SettingsModel::DuplicatesAutoSelection::Enable;
                if (!grouping.Text && !grouping.Number) grouping = CurrentGrouping(settings.ScanAlgorithmType);
                auto read = ReadStoredList(*store, grouping, SortOperation<std::uint64_t>(key).second, autoSelect, commands);
                if (read) {
                    Platform::Memory::ReturnFreedPages(); // what the store's read held
                    return std::move(*read);
                }
                if (grouping.Text)
                    return PrepareList(Sorted<std::string>(*grouping.Text, key, store->GetFileContentModels()), autoSelect, commands);
                return PrepareList(Sorted<std::uint64_t>(*grouping.Number, key, store->GetFileContentModels()), autoSelect, commands);
            };
            prepared = co_await Platform::RunOnWorkerAbandonable(std::move(make));
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        RecoverFromFailure();
        std::rethrow_exception(failure);
    }
    auto work = ArrangeList(std::move(*prepared), std::move(busy), false);
    co_await work;
}

} // namespace Velmora::ViewModels
