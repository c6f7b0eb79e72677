/*
 * Carries one list row as plain values and pairs each with its JSON key, the form in which
 * DuplicateResultsSnapshot holds the rows in its Items.
 */
#pragma once
#include "Tamsel/JsonModel.h"

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>

namespace Velmora::Models {

// The saved form of one row of the duplicate list (a file row or a set's header row).
struct DuplicateResultItem {
    std::uint64_t FileSize = 0;
    // An absent text stays distinct from an empty one, as on header rows, which have no name or
    // path.
    std::optional<std::string> AccessKey;
    std::optional<std::string> Name;
    std::optional<std::string> CreatedDate;
    std::optional<std::string> Path;
    bool IsDuplicateSetCompleted = false;
    std::int32_t DuplicateSetCount = 0;
    bool FileChecked = false;

    static constexpr auto JsonProperties() {
        using Tamsel::JsonProperty;
        using R = DuplicateResultItem;
        // The quoted keys belong to the file format, so renaming a member must leave its key
        // alone.
        return std::tuple{
            JsonProperty{"FileSize", &R::FileSize},
            JsonProperty{"AccessKey", &R::AccessKey},
            JsonProperty{"Name", &R::Name},
            JsonProperty{"CreatedDate", &R::CreatedDate},
            JsonProperty{"Path", &R::Path},
            JsonProperty{"IsDuplicateSetCompleted", &R::IsDuplicateSetCompleted},
            JsonProperty{"DuplicateSetCount", &R::DuplicateSetCount},
            JsonProperty{"FileChecked", &R::FileChecked},
        };
    }

    bool operator==(const DuplicateResultItem&) const = default;
};

} // namespace Velmora::Models
