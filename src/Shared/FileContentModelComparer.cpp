/*
 * Compares and hashes duplicate records by path, ignoring their other fields.
 */
#include "Shared/FileContentModelComparer.h"

#include <functional>

namespace Velmora::Shared {

bool FileContentModelComparer::Equals(const DataModel::Model::FileContentModel& x,
                                      const DataModel::Model::FileContentModel& y) const {
    return x.Path == y.Path;
}

// Equal records must hash alike, so a record without a path gets the fixed value 0.
std::size_t FileContentModelComparer::GetHashCode(const DataModel::Model::FileContentModel& obj) const {
    return obj.Path ? std::hash<std::string>{}(*obj.Path) : 0;
}

} // namespace Velmora::Shared
