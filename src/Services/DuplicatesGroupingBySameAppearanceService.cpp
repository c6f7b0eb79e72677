/*
 * Keys records on SimHash unchanged, so records holding zero group together too.
 */
#include "Services/DuplicatesGroupingBySameAppearanceService.h"

namespace Velmora::Services {

std::uint64_t DuplicatesGroupingBySameAppearanceService::KeyOf(const Model& record) const { return record.SimHash; }

} // namespace Velmora::Services
