/*
 * Supplies the hash already held in a record as its grouping key.
 */
#include "Services/DuplicatesGroupingByContentService.h"

namespace Velmora::Services {

// Keep this on the same field as StoredKey, which names Hash.
std::uint64_t DuplicatesGroupingByContentService::KeyOf(const Model& record) const { return record.Hash; }

} // namespace Velmora::Services
