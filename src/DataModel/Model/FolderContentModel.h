#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace Velmora::DataModel::Model {

// One empty folder found by an empty-folder scan.
struct FolderContentModel {
    std::int32_t ID = 0;
    std::optional<std::string> AccessKey;
    std::optional<std::string> Name;
    std::optional<std::string> CreatedDate;
    std::optional<std::string> Path;
    std::int32_t FileCount = 0;
};

} // namespace Velmora::DataModel::Model
