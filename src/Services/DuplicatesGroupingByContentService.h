#pragma once
#include "Services/DuplicatesGroupingServiceBase.h"

#include <cstdint>

namespace Velmora::Services {

// Sets of files with the same content key; sets of one are dropped.
class DuplicatesGroupingByContentService final : public DuplicatesGroupingServiceBase<std::uint64_t> {
protected:
    std::uint64_t KeyOf(const Model& record) const override;
    bool KeepsSingleMemberGroups() const override { return false; }
    Interfaces::StoredSetsQuery::Key StoredKey() const override { return Interfaces::StoredSetsQuery::Key::Hash; }
};

} // namespace Velmora::Services
