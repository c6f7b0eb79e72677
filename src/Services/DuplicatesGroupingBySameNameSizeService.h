#pragma once
#include "Services/DuplicatesGroupingServiceBase.h"

#include <string>

namespace Velmora::Services {

// Sets of files with the same size-and-name key; sets of one stay.
class DuplicatesGroupingBySameNameSizeService final : public DuplicatesGroupingServiceBase<std::string> {
protected:
    std::string KeyOf(const Model& record) const override;
    bool KeepsSingleMemberGroups() const override { return true; }
    Interfaces::StoredSetsQuery::Key StoredKey() const override { return Interfaces::StoredSetsQuery::Key::NSHash; }
};

} // namespace Velmora::Services
