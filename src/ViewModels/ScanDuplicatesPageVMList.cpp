// The result list: arranging the stored records into numbered sets, the select-by-folder
// menu, the summary and clearing.
#include "ViewModels/ScanDuplicatesPageVM.h"

#include "Platform/Async/Awaitables.h"
#include "Platform/Log.h"
#include "Shared/Constants.h"
#include "Shared/PathText.h"
#include "Shared/Utility.h"
#include "ViewModels/PageMessages.h"

#include <chrono>
#include <limits>
#include <unordered_set>

namespace Velmora::ViewModels {

using DataModel::Model::SettingsModel;
using Platform::Task;
using Platform::Visibility;

namespace {

bool IsTextKeyed(SettingsModel::ScanAlgorithm algorithm) {
    return algorithm == SettingsModel::ScanAlgorithm::SameName || algorithm == SettingsModel::ScanAlgorithm::SameNameSize;
}

// How long the population appends rows before it lets the dispatcher run other work.
constexpr auto PopulationSlice = std::chrono::milliseconds(8);

} // namespace

Task<void> ScanDuplicatesPageVM::ArrangeDuplicates() {
    auto self = shared_from_this();
    auto busy = TryEnterBusy();
    if (!busy) co_return;
    auto work = ArrangeDuplicates(std::move(busy));
    co_await work;
}

Task<void> ScanDuplicatesPageVM::ArrangeDuplicates(Busy busy) {
    auto self = shared_from_this();
    std::optional<Groups<std::string>> textGroups;
    std::optional<Groups<std::uint64_t>> numberGroups;
    std::exception_ptr failure;
    try {
        const auto algorithm = Settings().ScanAlgorithmType;
        if (IsTextKeyed(algorithm)) {
            auto grouping = Shared::Utility::GetDuplicatesGroupingService<std::string>(algorithm);
            textGroups = grouping->GetGroups(FileStorageContextService()->GetFileContentModels());
        } else {
            auto grouping = Shared::Utility::GetDuplicatesGroupingService<std::uint64_t>(algorithm);
            numberGroups = grouping->GetGroups(FileStorageContextService()->GetFileContentModels());
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        RecoverFromFailure();
        std::rethrow_exception(failure);
    }
    if (textGroups) {
        auto work = ArrangeGroups(std::move(*textGroups), std::move(busy));
        co_await work;
    } else {
        auto work = ArrangeGroups(std::move(*numberGroups), std::move(busy));
        co_await work;
    }
}

template <typename T>
Task<void> ScanDuplicatesPageVM::ArrangeGroups(Groups<T> groups, [[maybe_unused]] Busy busy) {
    // busy keeps the rows held until the whole list is built.
    auto self = shared_from_this();
    std::exception_ptr failure;
    try {
        auto work = ProcessDuplicates<T>(std::move(groups));
        co_await work;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        RecoverFromFailure();
        std::rethrow_exception(failure);
    }
}

template <typename T>
Task<void> ScanDuplicatesPageVM::ProcessDuplicates(Groups<T> groups) {
    auto self = shared_from_this();
    SetFileContentModels(std::make_shared<Shared::FileRowList>());
    SetIsAnalyzing(true);
    PageMessages::SendScanState(true);
    auto populate = PopulateFileContentModels<T>(std::move(groups), 0);
    const auto setCount = co_await populate;
    auto identities = RecordListedIdentities();
    co_await identities;
    LoadSelectedFoldersIntoSelectionFilter();
    SetIsAnalyzing(false);
    UpdateDuplicateSummary(setCount);
    if (TotalDuplicatesSize() == 0 && !HasFileRow() && !IsUserLibraryScan()) {
        co_await Platform::Delay(2000);
        auto clear = ClearAfterConfirmation(true);
        co_await clear;
    }
    PageMessages::SendScanState(false);
}

template <typename T>
Task<std::int32_t> ScanDuplicatesPageVM::PopulateFileContentModels(Groups<T> groups, std::int32_t count) {
    auto self = shared_from_this();
    auto rows = FileContentModels();
    const bool autoSelect = Settings().DuplicatesSelection == SettingsModel::DuplicatesAutoSelection::Enable;
    bool firstSet = true;
    auto sliceStart = std::chrono::steady_clock::now();
    for (auto& group : groups) {
        ++count;
        bool firstRecord = true;
        for (auto& record : group.Items) {
            auto row = MakeFileRow();
            row->FileSize = record.FileSize;
            row->AccessKey = std::move(record.AccessKey);
            row->Name = std::move(record.Name);
            row->CreatedDate = std::move(record.CreatedDate);
            row->Path = std::move(record.Path);
            if (firstRecord) {
                auto header = std::make_shared<Models::FileContentModelToDisplay>();
                header->DuplicateSetCount = count;
                header->IsDuplicateSetCompleted = true;
                rows->Add(std::move(header));
                firstRecord = false;
            } else if (autoSelect) {
                row->SetFileChecked(true);
            }
            rows->Add(std::move(row));
        }
        // The first wait comes right after the first set, so the page shows it and its panels
        // change at once; later sets are appended in time slices to keep the page responsive.
        if (firstSet || std::chrono::steady_clock::now() - sliceStart >= PopulationSlice) {
            firstSet = false;
            co_await Platform::Delay(1);
            sliceStart = std::chrono::steady_clock::now();
        }
    }
    co_return count;
}

ScanDuplicatesPageVM::Row ScanDuplicatesPageVM::MakeFileRow() {
    auto row = std::make_shared<Models::FileContentModelToDisplay>();
    std::weak_ptr<ScanDuplicatesPageVM> weak = weak_from_this();
    row->ViewFileCommand = std::make_shared<Platform::RelayCommandOf<std::any>>([weak](std::any parameter) {
        if (auto self = weak.lock()) self->ViewFile(std::move(parameter));
    });
    row->ViewFolderCommand = std::make_shared<Platform::RelayCommandOf<std::any>>([weak](std::any parameter) {
        if (auto self = weak.lock()) self->ViewFolderOfDuplicate(std::move(parameter));
    });
    return row;
}

void ScanDuplicatesPageVM::LoadSelectedFoldersIntoSelectionFilter() {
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
    if (const auto& rows = FileContentModels()) {
        for (const auto& row : *rows) {
            if (!row->Path) continue;
            auto directory = Shared::PathText::DirectoryName(*row->Path);
            if (!directory || directory->empty() || listed.contains(*directory)) continue;
            add(*directory);
        }
    }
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

template Task<void> ScanDuplicatesPageVM::ArrangeGroups<std::string>(Groups<std::string>, Busy);
template Task<void> ScanDuplicatesPageVM::ArrangeGroups<std::uint64_t>(Groups<std::uint64_t>, Busy);

} // namespace Velmora::ViewModels
