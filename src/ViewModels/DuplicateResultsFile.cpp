#include "ViewModels/DuplicateResultsFile.h"

#include "Platform/Storage/FutureAccessList.h"
#include "Platform/Storage/StorageFile.h"
#include "Platform/Storage/StorageItem.h"
#include "Tamsel/ZlibStorage.h"

#include <optional>
#include <stdexcept>
#include <string>

namespace Velmora::ViewModels {

Models::DuplicateResultsSnapshot DuplicateResultsFile::SnapshotOf(const std::shared_ptr<Shared::FileRowList>& rows) {
    Models::DuplicateResultsSnapshot snapshot;
    if (!rows) return snapshot;
    snapshot.Items.reserve(rows->size());
    for (const auto& row : *rows) {
        Models::DuplicateResultItem item;
        item.FileSize = row->FileSize;
        item.AccessKey = row->AccessKey;
        item.Name = row->Name();
        item.CreatedDate = row->CreatedDate;
        item.Path = row->Path();
        item.IsDuplicateSetCompleted = row->IsDuplicateSetCompleted;
        item.DuplicateSetCount = row->DuplicateSetCount;
        item.FileChecked = row->FileChecked();
        snapshot.Items.push_back(std::move(item));
    }
    return snapshot;
}

Platform::Task<void> DuplicateResultsFile::Save(StorageFilePtr file, Models::DuplicateResultsSnapshot snapshot) {
    // The file's modification time says when its list was saved. Taken before the write on
    // the clock changes are stamped with, and set on the file afterwards: every change made
    // to a listed file once the save began is stamped at or after it, whichever file system
    // (or server clock) the results file itself is written to.
    const auto savedAt = Platform::Storage::StatusClockStep();
    auto save = Tamsel::ZlibStorage::SaveAsync(file->Path(), std::move(snapshot));
    co_await save;
    // Where that is refused the file keeps the time of its write, which is later: then only
    // changes made during the save itself can pass as older.
    static_cast<void>(Platform::Storage::SetModifiedTime(file->Path(), savedAt));
}

Platform::Task<DuplicateResultsFile::Loaded> DuplicateResultsFile::Load(StorageFilePtr file) {
    const auto saved = co_await file->GetBasicPropertiesAsync();
    auto load = Tamsel::ZlibStorage::LoadAsync<Models::DuplicateResultsSnapshot>(file->Path());
    auto snapshot = co_await load;
    if (!snapshot) throw std::runtime_error("The file holds no duplicate results.");
    co_return Loaded{std::move(*snapshot), saved.DateModified};
}

void DuplicateResultsFile::Check(const Models::DuplicateResultsSnapshot& snapshot) {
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
}

std::vector<DuplicateResultsFile::Row> DuplicateResultsFile::RowsOf(const Models::DuplicateResultsSnapshot& snapshot,
                                                                   const std::function<Row()>& makeRow) {
    std::vector<Row> made;
    made.reserve(snapshot.Items.size());
    // Rows of one folder, or of files copied together, share their texts as scanned rows do.
    Models::SharedTexts texts;
    for (const auto& item : snapshot.Items) {
        auto row = makeRow();
        row->FileSize = item.FileSize;
        row->AccessKey = texts.Of(item.AccessKey);
        row->CreatedDate = texts.Of(item.CreatedDate);
        row->SetPath(item.Path, &texts);
        row->SetName(item.Name);
        row->IsDuplicateSetCompleted = item.IsDuplicateSetCompleted;
        row->DuplicateSetCount = item.DuplicateSetCount;
        // Only file rows carry a check: a checked header row in an edited file would offer its
        // path for deletion although the user never saw it as a file.
        row->SetFileChecked(item.FileChecked && item.DuplicateSetCount == 0);
        made.push_back(std::move(row));
    }
    return made;
}

bool DuplicateResultsFile::HasStaleTokens(const std::shared_ptr<Shared::FileRowList>& rows) {
    if (!rows) return false;
    for (const auto& row : *rows) {
        if (row->DuplicateSetCount != 0) continue;
        if (!Platform::Storage::StorageApplicationPermissions::FutureAccessList::ContainsItem(row->AccessKey.value_or("")))
            return true;
    }
    return false;
}

} // namespace Velmora::ViewModels
