// Saving the list to a results file and loading one back.
#include "ViewModels/ScanDuplicatesPageVM.h"

#include "Platform/Log.h"
#include "Platform/Storage/FutureAccessList.h"
#include "Shared/Constants.h"
#include "Shared/Utility.h"
#include "Tamsel/FileService.h"
#include "Tamsel/ZlibStorage.h"
#include "ViewModels/PageMessages.h"

#include <algorithm>
#include <stdexcept>

namespace Velmora::ViewModels {

using Platform::FireAndForget;
namespace C = Shared::Constants;

FireAndForget ScanDuplicatesPageVM::SaveDuplicateResults() {
    auto self = shared_from_this();
    if (IsBusy() || !FileContentModels() || FileContentModels()->empty()) co_return;
    auto file = co_await Tamsel::FileService::SelectFileToSave(C::DUPLICATES_RESULTS_FILE_EXTENSION,
                                                              C::DUPLICATES_RESULTS_FILE_NAME,
                                                              C::DUPLICATES_RESULTS_FILE_FORMAT,
                                                              Shared::Utility::GetResourceString(C::SAVE_RESULTS_TEXT));
    if (!file) co_return;
    std::exception_ptr failure;
    try {
        auto snapshot = CreateDuplicateResultsSnapshot();
        auto save = Tamsel::ZlibStorage::SaveAsync(file->Path(), std::move(snapshot));
        co_await save;
        Platform::Log::Information("Duplicate results saved: " + Platform::Log::Escaped(file->Path()));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) co_return;
    Platform::Log::Error(Platform::Log::Escaped(PageMessages::MessageOf(failure)));
    co_await PageMessages::Dialogs()->ShowExceptionRaisedDialog("Duplicate results save failed.", failure);
}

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
        // The list was made no later than its file was written: a listed file changed since
        // then may no longer be a copy.
        const auto saved = co_await file->GetBasicPropertiesAsync();
        auto load = Tamsel::ZlibStorage::LoadAsync<Models::DuplicateResultsSnapshot>(file->Path());
        auto snapshot = co_await load;
        // A file whose text is "null" holds no results; the list stays as it was.
        if (!snapshot) throw std::runtime_error("The file holds no duplicate results.");
        ApplyDuplicateResultsSnapshot(*snapshot);
        listMadeAt_ = std::min(listMadeAt_, saved.DateModified);
        Platform::Log::Information("Duplicate results loaded: " + Platform::Log::Escaped(file->Path()));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        Platform::Log::Error(Platform::Log::Escaped(PageMessages::MessageOf(failure)));
        co_await PageMessages::Dialogs()->ShowExceptionRaisedDialog("Duplicate results load failed.", failure);
    } else if (HasStaleTokens()) {
        Platform::Log::Information("The loaded results name folders of an earlier scan; their files cannot be acted on.");
        co_await PageMessages::Dialogs()->ShowNoticeDialog(Shared::Utility::GetResourceString(C::STALE_RESULTS_TITLE_TEXT),
                                                          Shared::Utility::GetResourceString(C::STALE_RESULTS_TEXT));
    }
    SetIsAnalyzing(false);
    PageMessages::SendScanState(false);
}

Models::DuplicateResultsSnapshot ScanDuplicatesPageVM::CreateDuplicateResultsSnapshot() const {
    Models::DuplicateResultsSnapshot snapshot;
    if (!FileContentModels()) return snapshot;
    snapshot.Items.reserve(FileContentModels()->size());
    for (const auto& row : *FileContentModels()) {
        Models::DuplicateResultItem item;
        item.FileSize = row->FileSize;
        item.AccessKey = row->AccessKey;
        item.Name = row->Name;
        item.CreatedDate = row->CreatedDate;
        item.Path = row->Path;
        item.IsDuplicateSetCompleted = row->IsDuplicateSetCompleted;
        item.DuplicateSetCount = row->DuplicateSetCount;
        item.FileChecked = row->FileChecked();
        snapshot.Items.push_back(std::move(item));
    }
    return snapshot;
}

void ScanDuplicatesPageVM::ApplyDuplicateResultsSnapshot(const Models::DuplicateResultsSnapshot& snapshot) {
    // The page draws a row as a header by one marker and the commands take it as a file by
    // the other; a row whose markers disagree (only an edited file has one) could be deleted
    // while it shows as a header, so such a file is refused before the list is touched.
    for (std::size_t i = 0; i < snapshot.Items.size(); ++i) {
        const auto& item = snapshot.Items[i];
        if (item.DuplicateSetCount < 0 || item.IsDuplicateSetCompleted != (item.DuplicateSetCount > 0))
            throw std::runtime_error("Row " + std::to_string(i + 1) + " of the file is neither a set header nor a file.");
        // The system cuts a path at a NUL character, so such a row would act on another file
        // than the one it shows.
        const auto hasNul = [](const std::optional<std::string>& text) { return text && text->find('\0') != std::string::npos; };
        if (hasNul(item.Path) || hasNul(item.AccessKey))
            throw std::runtime_error("Row " + std::to_string(i + 1) + " of the file has a path with a NUL character.");
    }
    auto rows = std::make_shared<Shared::FileRowList>();
    SetFileContentModels(rows);
    std::vector<Row> made;
    made.reserve(snapshot.Items.size());
    for (const auto& item : snapshot.Items) {
        auto row = MakeFileRow();
        row->FileSize = item.FileSize;
        row->AccessKey = item.AccessKey;
        row->Name = item.Name;
        row->CreatedDate = item.CreatedDate;
        row->Path = item.Path;
        row->IsDuplicateSetCompleted = item.IsDuplicateSetCompleted;
        row->DuplicateSetCount = item.DuplicateSetCount;
        // Only file rows carry a check: a checked header row in an edited file would offer its
        // path for deletion although the user never saw it as a file.
        row->SetFileChecked(item.FileChecked && item.DuplicateSetCount == 0);
        made.push_back(std::move(row));
    }
    rows->AddRange(std::move(made));
    loadedList_ = true;
    listIsCopies_ = true;
    listedIdentities_.clear();
    listMadeAt_ = Platform::DateTimeOffset::Now();
    LoadSelectedFoldersIntoSelectionFilter();
    SetFolderListVisibility(Platform::Visibility::Collapsed);
    SetProgressBarVisibility(Platform::Visibility::Collapsed);
    SetSortButtonEnabled(true);
    SetClearButtonEnabled(true);
    SetIsFolderViewEnabled(false);
    UpdateDuplicateSummary(GetDuplicateSetCount());
}

bool ScanDuplicatesPageVM::HasStaleTokens() const {
    if (!FileContentModels()) return false;
    for (const auto& row : *FileContentModels()) {
        if (row->DuplicateSetCount != 0) continue;
        if (!Platform::Storage::StorageApplicationPermissions::FutureAccessList::ContainsItem(row->AccessKey.value_or("")))
            return true;
    }
    return false;
}

std::int32_t ScanDuplicatesPageVM::GetDuplicateSetCount() const {
    std::int32_t count = 0;
    if (FileContentModels())
        for (const auto& row : *FileContentModels()) count = std::max(count, row->DuplicateSetCount);
    return count;
}

void ScanDuplicatesPageVM::UpdateDuplicateSummary(std::int32_t duplicateSetCount) {
    SetTotalDuplicateCount(Shared::Utility::DuplicateSetsFoundText(duplicateSetCount));
    Platform::Log::Information(*TotalDuplicateCount());
    SetTotalDuplicatesSize(CheckedSize());
    Platform::Log::Information("Duplicates size: " +
                               Tamsel::FileService::GetFileSizeInFormatForJQApp(static_cast<float>(TotalDuplicatesSize())));
}

} // namespace Velmora::ViewModels
