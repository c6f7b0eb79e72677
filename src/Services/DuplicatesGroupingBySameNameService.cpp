/*
 * Keys records by exact name; absent and empty names share one key.
 */
#include "Services/DuplicatesGroupingBySameNameService.h"

namespace Velmora::Services {

std::string DuplicatesGroupingBySameNameService::KeyOf(const Model& record) const { return record.Name.value_or(std::string()); }

} // namespace Velmora::Services
