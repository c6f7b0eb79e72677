#pragma once
#include "Models/DuplicateResultItem.h"
#include "Tamsel/JsonModel.h"

#include <tuple>
#include <vector>

namespace Velmora::Models {

// The content of a results file: every row of the duplicate list, header rows included,
// in display order.
struct DuplicateResultsSnapshot {
    std::vector<DuplicateResultItem> Items;

    static constexpr auto JsonProperties() {
        return std::tuple{Tamsel::JsonProperty{"Items", &DuplicateResultsSnapshot::Items}};
    }

    bool operator==(const DuplicateResultsSnapshot&) const = default;
};

} // namespace Velmora::Models
