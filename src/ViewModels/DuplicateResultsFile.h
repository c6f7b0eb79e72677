#pragma once
#include "Models/DuplicateResultsSnapshot.h"
#include "Models/FileContentModelToDisplay.h"
#include "Platform/Async/Task.h"
#include "Platform/DateTimeOffset.h"
#include "Shared/ScanDuplicatesPageVMBase.h"

#include <functional>
#include <memory>
#include <vector>

namespace Velmora::Platform::Storage {
class StorageFile;
} // namespace Velmora::Platform::Storage

namespace Velmora::ViewModels {

// The duplicate page's results file: the list written as a snapshot of its rows, and a
// snapshot read back and turned into rows once it has passed the checks a loaded list needs.
class DuplicateResultsFile {
public:
    using Row = std::shared_ptr<Models::FileContentModelToDisplay>;
    using StorageFilePtr = std::shared_ptr<Platform::Storage::StorageFile>;

    // What a results file holds, and when it was saved (its modification time, which Save
    // sets to the moment the save began): its list is no newer than that.
    struct Loaded {
        Models::DuplicateResultsSnapshot Snapshot;
        Platform::DateTimeOffset SavedAt;
    };

    // Every row, header rows included, in display order; none for no list.
    static Models::DuplicateResultsSnapshot SnapshotOf(const std::shared_ptr<Shared::FileRowList>& rows);
    static Platform::Task<void> Save(StorageFilePtr file, Models::DuplicateResultsSnapshot snapshot);
    // Throws when the file cannot be read or holds no results (its text is "null").
    static Platform::Task<Loaded> Load(StorageFilePtr file);

    // Refuses, naming the row, a snapshot the page could misread: a row whose header and
    // file markers disagree, or a path or access key with a NUL character.
    static void Check(const Models::DuplicateResultsSnapshot& snapshot);
    // One row per item, each made by makeRow (which gives it the page's commands).
    static std::vector<Row> RowsOf(const Models::DuplicateResultsSnapshot& snapshot, const std::function<Row()>& makeRow);

    // Whether a file row names an access token the access list no longer holds.
    static bool HasStaleTokens(const std::shared_ptr<Shared::FileRowList>& rows);
};

} // namespace Velmora::ViewModels
