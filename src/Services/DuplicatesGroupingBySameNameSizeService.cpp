/*
 * Keys records by stored NSHash; records without one fall together under the empty key.
 */
#include "Services/DuplicatesGroupingBySameNameSizeService.h"

namespace Velmora::Services {

std::string DuplicatesGroupingBySameNameSizeService::KeyOf(const Model& record) const { return record.NSHash.value_or(std::string()); }

} // namespace Velmora::Services
