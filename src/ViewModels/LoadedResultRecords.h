#pragma once
#include "DataModel/Model/FileContentModel.h"
#include "Platform/DateTimeOffset.h"
#include "Shared/ScanDuplicatesPageVMBase.h"

#include <optional>
#include <string_view>
#include <vector>

namespace Velmora::ViewModels {

// Records rebuilt from the rows of a list that came from a results file, so the list can be
// sorted without the store: each file row becomes a record keyed by its set's number.
class LoadedResultRecords {
public:
    static std::vector<DataModel::Model::FileContentModel> FromRows(const Shared::FileRowList& rows);
    // Reads the row text of a creation date ("March 05, 2024 - 02:07 PM"); none when the
    // text has another form.
    static std::optional<Platform::DateTimeOffset> ParseCreatedDate(std::string_view text);
};

} // namespace Velmora::ViewModels
