#pragma once
#include "Services/DuplicatesGroupingServiceBase.h"

#include <cstdint>

namespace Velmora::Services {

// Sets of images with the same appearance group identifier; sets of one are dropped.
class DuplicatesGroupingBySameAppearanceService final : public DuplicatesGroupingServiceBase<std::uint64_t> {
protected:
    std::uint64_t KeyOf(const Model& record) const override;
    bool KeepsSingleMemberGroups() const override { return false; }
    Interfaces::StoredSetsQuery::Key StoredKey() const override { return Interfaces::StoredSetsQuery::Key::SimHash; }
};

} // namespace Velmora::Services
