/*
 * Keys records by FileSize alone, so zero-length files form one set.
 */
#include "Services/DuplicatesGroupingBySameSizeService.h"

namespace Velmora::Services {

std::uint64_t DuplicatesGroupingBySameSizeService::KeyOf(const Model& record) const { return record.FileSize; }

} // namespace Velmora::Services
