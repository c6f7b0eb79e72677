#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace Velmora::DataModel::Model {

// One folder that scans leave out.
struct ExcludeFolderModel {
    std::int32_t ID = 0;
    std::optional<std::string> ExcludeFolderPath;
};

} // namespace Velmora::DataModel::Model
