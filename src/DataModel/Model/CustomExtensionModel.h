#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace Velmora::DataModel::Model {

// One file extension of the user's own: a dot and the lower-cased entry.
struct CustomExtensionModel {
    std::int32_t ID = 0;
    std::optional<std::string> Extension;
};

} // namespace Velmora::DataModel::Model
