#pragma once
#include "Interfaces/IDuplicatesGroupingService.h"
#include "Platform/Culture.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace Velmora::Services {

// The eleven grouping operations shared by every criterion: an optional stable sort, then
// repeats of a path dropped (the first in sequence stays), then groups by the criterion's key
// in order of their first members. A criterion supplies its key and whether sets of one stay.
template <typename T>
class DuplicatesGroupingServiceBase : public Interfaces::IDuplicatesGroupingService<T> {
public:
    using Records = typename Interfaces::IDuplicatesGroupingService<T>::Records;
    using Groups = typename Interfaces::IDuplicatesGroupingService<T>::Groups;
    using Model = DataModel::Model::FileContentModel;

    Groups GetGroups(const Records& r) const final { return Group(r); }
    Groups GetSortedGroupsByName(const Records& r) const final { return SortedByName(r, false); }
    Groups GetSortedGroupsByNameDescending(const Records& r) const final { return SortedByName(r, true); }
    Groups GetSortedGroupsByNameLength(const Records& r) const final { return Sorted(r, NameLengthLess, false); }
    Groups GetSortedGroupsByNameLengthDescending(const Records& r) const final { return Sorted(r, NameLengthLess, true); }
    Groups GetSortedGroupsBySize(const Records& r) const final { return Sorted(r, SizeLess, false); }
    Groups GetSortedGroupsBySizeDescending(const Records& r) const final { return Sorted(r, SizeLess, true); }
    Groups GetSortedGroupsByPath(const Records& r) const final { return Sorted(r, PathLengthLess, false); }
    Groups GetSortedGroupsByPathDescending(const Records& r) const final { return Sorted(r, PathLengthLess, true); }
    Groups GetSortedGroupsByCreatedDateOldFirst(const Records& r) const final { return Sorted(r, CreatedLess, false); }
    Groups GetSortedGroupsByCreatedDateNewFirst(const Records& r) const final { return Sorted(r, CreatedLess, true); }
    std::optional<Interfaces::StoredSetsQuery> StoredSets() const final {
        Interfaces::StoredSetsQuery query;
        query.SetKey = StoredKey();
        query.KeepsSingleMemberSets = KeepsSingleMemberGroups();
        return query;
    }

protected:
    virtual T KeyOf(const Model& record) const = 0;
    // The stored field KeyOf reads.
    virtual Interfaces::StoredSetsQuery::Key StoredKey() const = 0;
    virtual bool KeepsSingleMemberGroups() const = 0;

private:
    using Less = bool (*)(const Model&, const Model&);

    // Number of UTF-16 code units of a UTF-8 text, the length users of the platform see.
    static std::int32_t Utf16Length(const std::optional<std::string>& text) {
        if (!text) return 0;
        std::int32_t n = 0;
        for (unsigned char c : *text) {
            if ((c & 0xC0) != 0x80) ++n;  // a code point starts here
            if (c >= 0xF0) ++n;           // outside the basic plane: a surrogate pair
        }
        return n;
    }
    static bool NameLengthLess(const Model& a, const Model& b) { return Utf16Length(a.Name) < Utf16Length(b.Name); }
    static bool SizeLess(const Model& a, const Model& b) { return a.FileSize < b.FileSize; }
    static bool PathLengthLess(const Model& a, const Model& b) { return Utf16Length(a.Path) < Utf16Length(b.Path); }
    static bool CreatedLess(const Model& a, const Model& b) { return a.CreatedDateStamp < b.CreatedDateStamp; }

    // The records are sorted and grouped by reference; each is copied once, into its group.
    Groups Sorted(const Records& records, Less less, bool descending) const {
        auto order = References(records);
        if (descending)
            std::stable_sort(order.begin(), order.end(), [less](const Model* a, const Model* b) { return less(*b, *a); });
        else
            std::stable_sort(order.begin(), order.end(), [less](const Model* a, const Model* b) { return less(*a, *b); });
        return Group(order);
    }

    // Names in the user's culture order; an absent name sorts as an empty one. Each name
    // gets its place in that order once, and the sort compares places.
    Groups SortedByName(const Records& records, bool descending) const {
        std::vector<std::string_view> names;
        names.reserve(records.size());
        for (const auto& record : records) names.push_back(record.Name ? std::string_view(*record.Name) : std::string_view());
        const auto rank = Platform::Culture::Ranks(names);
        names = {};
        std::vector<std::uint32_t> positions(records.size());
        for (std::size_t i = 0; i < positions.size(); ++i) positions[i] = static_cast<std::uint32_t>(i);
        if (descending)
            std::stable_sort(positions.begin(), positions.end(), [&](std::uint32_t a, std::uint32_t b) { return rank[b] < rank[a]; });
        else
            std::stable_sort(positions.begin(), positions.end(), [&](std::uint32_t a, std::uint32_t b) { return rank[a] < rank[b]; });
        std::vector<const Model*> order;
        order.reserve(positions.size());
        for (const auto position : positions) order.push_back(&records[position]);
        return Group(order);
    }

    Groups Group(const Records& records) const { return Group(References(records)); }

    static std::vector<const Model*> References(const Records& records) {
        std::vector<const Model*> order;
        order.reserve(records.size());
        for (const auto& record : records) order.push_back(&record);
        return order;
    }

    Groups Group(const std::vector<const Model*>& order) const {
        std::unordered_map<T, std::size_t> indexOfKey;
        indexOfKey.reserve(order.size());
        std::vector<T> keys;
        std::vector<std::vector<const Model*>> members;
        std::unordered_set<std::string_view> seenPaths;
        seenPaths.reserve(order.size());
        bool seenNoPath = false;
        for (const Model* record : order) {
            const bool first = record->Path ? seenPaths.insert(*record->Path).second : !std::exchange(seenNoPath, true);
            if (!first) continue;
            T key = KeyOf(*record);
            auto [it, added] = indexOfKey.try_emplace(key, keys.size());
            if (added) {
                keys.push_back(std::move(key));
                members.emplace_back();
            }
            members[it->second].push_back(record);
        }
        // Sets of one are dropped before anything is copied.
        Groups groups;
        for (std::size_t i = 0; i < keys.size(); ++i) {
            if (!KeepsSingleMemberGroups() && members[i].size() < 2) continue;
            auto& group = groups.emplace_back();
            group.Key = std::move(keys[i]);
            group.Items.reserve(members[i].size());
            for (const Model* record : members[i]) group.Items.push_back(*record);
        }
        return groups;
    }
};

} // namespace Velmora::Services
