/*
 * Compares and hashes empty-folder records by path, ignoring their other fields.
 */
#include "Shared/FolderContentModelComparer.h"

#include <functional>

namespace Velmora::Shared {

// Two records that both lack a path count as equal, matching their shared hash of 0.
bool FolderContentModelComparer::Equals(const DataModel::Model::FolderContentModel& x,
                                        const DataModel::Model::FolderContentModel& y) const {
    return x.Path == y.Path;
}

std::size_t FolderContentModelComparer::GetHashCode(const DataModel::Model::FolderContentModel& obj) const {
    return obj.Path ? std::hash<std::string>{}(*obj.Path) : 0;
}

} // namespace Velmora::Shared
