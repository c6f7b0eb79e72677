#pragma once
#include "Services/DuplicatesGroupingServiceBase.h"

#include <cstdint>

namespace Velmora::Services {

// Sets of files with the same size; sets of one stay.
class DuplicatesGroupingBySameSizeService final : public DuplicatesGroupingServiceBase<std::uint64_t> {
protected:
    std::uint64_t KeyOf(const Model& record) const override;
    bool KeepsSingleMemberGroups() const override { return true; }
    Interfaces::StoredSetsQuery::Key StoredKey() const override { return Interfaces::StoredSetsQuery::Key::FileSize; }
};

} // namespace Velmora::Services
