#pragma once
#include "DataModel/Model/FileContentModel.h"
#include "Interfaces/StoredSetsQuery.h"

#include <optional>

#include <vector>

namespace Velmora::Interfaces {

// One duplicate set: the key shared by its members, and the members in order.
template <typename T>
struct DuplicatesGroup {
    T Key{};
    std::vector<DataModel::Model::FileContentModel> Items;
};

// Turns stored duplicate records into duplicate sets, unsorted or by one of ten sort orders.
// T is the type of the group key (text for the name-based criteria, 64-bit otherwise).
template <typename T>
class IDuplicatesGroupingService {
public:
    using Records = std::vector<DataModel::Model::FileContentModel>;
    using Groups = std::vector<DuplicatesGroup<T>>;

    virtual ~IDuplicatesGroupingService() = default;
    virtual Groups GetGroups(const Records& fileContentModels) const = 0;
    virtual Groups GetSortedGroupsByName(const Records& fileContentModels) const = 0;
    virtual Groups GetSortedGroupsByNameDescending(const Records& fileContentModels) const = 0;
    virtual Groups GetSortedGroupsByNameLength(const Records& fileContentModels) const = 0;
    virtual Groups GetSortedGroupsByNameLengthDescending(const Records& fileContentModels) const = 0;
    virtual Groups GetSortedGroupsBySize(const Records& fileContentModels) const = 0;
    virtual Groups GetSortedGroupsBySizeDescending(const Records& fileContentModels) const = 0;
    virtual Groups GetSortedGroupsByPath(const Records& fileContentModels) const = 0;
    virtual Groups GetSortedGroupsByPathDescending(const Records& fileContentModels) const = 0;
    virtual Groups GetSortedGroupsByCreatedDateOldFirst(const Records& fileContentModels) const = 0;
    virtual Groups GetSortedGroupsByCreatedDateNewFirst(const Records& fileContentModels) const = 0;
    // The same sets as a query the store can run over its records (its SortOrder Stored);
    // none when only the operations above can form them.
    virtual std::optional<StoredSetsQuery> StoredSets() const { return std::nullopt; }
};

} // namespace Velmora::Interfaces
