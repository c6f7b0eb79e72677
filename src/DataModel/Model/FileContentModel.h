#pragma once
#include "Platform/DateTimeOffset.h"

#include <cstdint>
#include <optional>
#include <string>

namespace Velmora::DataModel::Model {

// One candidate duplicate file recorded by a duplicate scan.
struct FileContentModel {
    std::int32_t ID = 0;
    std::uint64_t FileSize = 0;
    std::optional<std::string> AccessKey;
    std::optional<std::string> Name;
    std::optional<std::string> CreatedDate;
    std::optional<std::string> ModifiedDate;
    Platform::DateTimeOffset CreatedDateStamp;
    Platform::DateTimeOffset ModifiedDateStamp;
    std::optional<std::string> Path;
    std::uint64_t Hash = 0;
    std::optional<std::string> NSHash;
    std::uint64_t SimHash = 0;

    // The text form is the file name (absent when the name is).
    std::optional<std::string> ToString() const { return Name; }
};

} // namespace Velmora::DataModel::Model
