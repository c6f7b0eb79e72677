// Saving the list to a results file and loading one back; the file itself is DuplicateResultsFile.
#include "ViewModels/ScanDuplicatesPageVM.h"

#include "Platform/Log.h"
#include "Platform/Storage/StorageItem.h"
#include "Shared/Constants.h"
#include "Shared/Utility.h"
#include "Tamsel/FileService.h"
#include "ViewModels/DuplicateResultsFile.h"
#include "ViewModels/PageMessages.h"

#include <algorithm>
#include <stdexcept>

namespace Velmora::ViewModels {

using Platform::FireAndForget;
namespace C = Shared::Constants;

// Unlike loading, saving only tests the busy state and does not enter it. An unset or empty list
// ends the run before any picker opens. The snapshot is taken after the picker has returned a
// file, so it holds the rows as they are at that moment.
FireAndForget ScanDuplicatesPageVM::SaveDuplicateResults() {
    auto self = shared_from_this();
    if (IsBusy() || !FileContentModels() || FileContentModels()->empty()) co_return;
    auto file = co_await Tamsel::FileService::SelectFileToSave(C::DUPLICATES_RESULTS_FILE_EXTENSION,
                                                              C::DUPLICATES_RESULTS_FILE_NAME,
                                                              C::DUPLICATES_RESULTS_FILE_FORMAT,
                                                              Shared::Utility::GetResourceString(C::SAVE_RESULTS_TEXT));
    if (!file) co_return;
    // A handler may not contain co_await, so the exception is carried out of the catch block and
    // the dialog is awaited after it.
    std::exception_ptr failure;
    try {
        auto save = DuplicateResultsFile::Save(file, CreateDuplicateResultsSnapshot());
        co_await save;
        Platform::Log::Information("Duplicate results saved: " + Platform::Log::Escaped(file->Path()));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) co_return;
    Platform::Log::Error(Platform::Log::Escaped(PageMessages::MessageOf(failure)));
    co_await PageMessages::Dialogs()->ShowExceptionRaisedDialog("Duplicate results save failed.", failure);
}

// The local busy holds the busy state until the coroutine ends, dialogs included, so a second load
// or a sort cannot start in between. A cancelled picker returns before the scan state is switched
// on and so has nothing to undo.
FireAndForget ScanDuplicatesPageVM::LoadDuplicateResults() {
    auto self = shared_from_this();
    auto busy = TryEnterBusy();
    if (!busy) co_return;
    auto file = co_await Tamsel::FileService::GetSingleFileAsync(C::DUPLICATES_RESULTS_FILE_EXTENSION,
                                                              Shared::Utility::GetResourceString(C::LOAD_RESULTS_TEXT));
    if (!file) co_return;
    SetIsAnalyzing(true);
    PageMessages::SendScanState(true);
    std::exception_ptr failure;
    try {
        // A file that holds no results leaves the list as it was.
        auto load = DuplicateResultsFile::Load(file);
        const auto loaded = co_await load;
        // Must come before the min below, because applying stamps listMadeAt_ with the current
        // clock step. With a step of 500 and a file saved at 300 the list counts as made at 300; a
        // file stamped 900 leaves it at 500.
        ApplyDuplicateResultsSnapshot(loaded.Snapshot);
        // The list was made no later than its file was written: a listed file changed since
        // then may no longer be a copy.
        listMadeAt_ = std::min(listMadeAt_, loaded.SavedAt);
        Platform::Log::Information("Duplicate results loaded: " + Platform::Log::Escaped(file->Path()));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        Platform::Log::Error(Platform::Log::Escaped(PageMessages::MessageOf(failure)));
        co_await PageMessages::Dialogs()->ShowExceptionRaisedDialog("Duplicate results load failed.", failure);
    } else if (DuplicateResultsFile::HasStaleTokens(FileContentModels())) {
        // This is a notice and not a failure: the rows have been applied and stay listed.
        Platform::Log::Information("The loaded results name folders of an earlier scan; their files cannot be acted on.");
        co_await PageMessages::Dialogs()->ShowNoticeDialog(Shared::Utility::GetResourceString(C::STALE_RESULTS_TITLE_TEXT),
                                                          Shared::Utility::GetResourceString(C::STALE_RESULTS_TEXT));
    }
    // Reached after a successful load and after a caught failure alike, so the scan state sent
    // above is taken back on both paths.
    SetIsAnalyzing(false);
    PageMessages::SendScanState(false);
}

Models::DuplicateResultsSnapshot ScanDuplicatesPageVM::CreateDuplicateResultsSnapshot() const {
    return DuplicateResultsFile::SnapshotOf(FileContentModels());
}

void ScanDuplicatesPageVM::ApplyDuplicateResultsSnapshot(const Models::DuplicateResultsSnapshot& snapshot) {
    // Runs before any member changes, so a snapshot that makes it throw leaves the shown list and
    // its flags untouched.
    DuplicateResultsFile::Check(snapshot);
    auto rows = std::make_shared<Shared::FileRowList>();
    SetFileContentModels(rows);
    rows->AddRange(DuplicateResultsFile::RowsOf(snapshot, [this] { return MakeFileRow(); }));
    // SortDuplicateGroups reads this flag and then regroups the shown rows themselves instead of
    // reading the store.
    loadedList_ = true;
    listIsCopies_ = true;
    listedIdentities_.clear();
    // On the clock changes are stamped with, so a change made from here on is never older.
    listMadeAt_ = Platform::Storage::StatusClockStep();
    LoadSelectedFoldersIntoSelectionFilter();
    SetFolderListVisibility(Platform::Visibility::Collapsed);
    SetProgressBarVisibility(Platform::Visibility::Collapsed);
    SetSortButtonEnabled(true);
    SetClearButtonEnabled(true);
    SetIsFolderViewEnabled(false);
    // Needs the new rows in place, since both the set count and the checked size are taken from
    // the current list.
    UpdateDuplicateSummary(GetDuplicateSetCount());
}

// Header rows carry their set's number and file rows carry 0, so the highest number is the count:
// 1, 0, 0, 2, 0, 0 gives 2. An unset or empty list gives 0.
std::int32_t ScanDuplicatesPageVM::GetDuplicateSetCount() const {
    std::int32_t count = 0;
    if (FileContentModels())
        for (const auto& row : *FileContentModels()) count = std::max(count, row->DuplicateSetCount);
    return count;
}

void ScanDuplicatesPageVM::UpdateDuplicateSummary(std::int32_t duplicateSetCount) {
    UpdateDuplicateSummary(duplicateSetCount, CheckedSize());
}

void ScanDuplicatesPageVM::UpdateDuplicateSummary(std::int32_t duplicateSetCount, std::uint64_t checkedSize) {
    SetTotalDuplicateCount(Shared::Utility::DuplicateSetsFoundText(duplicateSetCount));
    // Reads back the text set just above, so the setter has to run first.
    Platform::Log::Information(*TotalDuplicateCount());
    SetTotalDuplicatesSize(checkedSize);
    // The float serves the log text alone. It is exact up to 16,777,216 bytes and rounded above
    // that: 16,777,217 becomes 16,777,216.
    Platform::Log::Information("Duplicates size: " +
                               Tamsel::FileService::GetFileSizeInFormatForJQApp(static_cast<float>(TotalDuplicatesSize())));
}

} // namespace Velmora::ViewModels
