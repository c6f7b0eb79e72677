#pragma once
#include "DataModel/Model/FolderContentModel.h"

#include <cstddef>

namespace Velmora::Shared {

// Equality of empty-folder records by their full path alone (ordinal, case-sensitive).
// Usable as both hash and key-equal of unordered sets.
class FolderContentModelComparer {
public:
    bool Equals(const DataModel::Model::FolderContentModel& x, const DataModel::Model::FolderContentModel& y) const;
    std::size_t GetHashCode(const DataModel::Model::FolderContentModel& obj) const;

    bool operator()(const DataModel::Model::FolderContentModel& x, const DataModel::Model::FolderContentModel& y) const {
        return Equals(x, y);
    }
    std::size_t operator()(const DataModel::Model::FolderContentModel& obj) const { return GetHashCode(obj); }
};

} // namespace Velmora::Shared
