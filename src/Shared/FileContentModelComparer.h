#pragma once
#include "DataModel/Model/FileContentModel.h"

#include <cstddef>

namespace Velmora::Shared {

// Equality of duplicate records by their full path alone (ordinal, case-sensitive), so the
// same file recorded twice counts once. Usable as both hash and key-equal of unordered sets.
class FileContentModelComparer {
public:
    bool Equals(const DataModel::Model::FileContentModel& x, const DataModel::Model::FileContentModel& y) const;
    std::size_t GetHashCode(const DataModel::Model::FileContentModel& obj) const;

    bool operator()(const DataModel::Model::FileContentModel& x, const DataModel::Model::FileContentModel& y) const {
        return Equals(x, y);
    }
    std::size_t operator()(const DataModel::Model::FileContentModel& obj) const { return GetHashCode(obj); }
};

} // namespace Velmora::Shared
