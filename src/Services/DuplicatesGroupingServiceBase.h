#pragma once
#include "Interfaces/IDuplicatesGroupingService.h"
#include "Platform/Culture.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <unordered_set>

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
    Groups GetSortedGroupsByName(const Records& r) const final { return Sorted(r, NameLess, false); }
    Groups GetSortedGroupsByNameDescending(const Records& r) const final { return Sorted(r, NameLess, true); }
    Groups GetSortedGroupsByNameLength(const Records& r) const final { return Sorted(r, NameLengthLess, false); }
    Groups GetSortedGroupsByNameLengthDescending(const Records& r) const final { return Sorted(r, NameLengthLess, true); }
    Groups GetSortedGroupsBySize(const Records& r) const final { return Sorted(r, SizeLess, false); }
    Groups GetSortedGroupsBySizeDescending(const Records& r) const final { return Sorted(r, SizeLess, true); }
    Groups GetSortedGroupsByPath(const Records& r) const final { return Sorted(r, PathLengthLess, false); }
    Groups GetSortedGroupsByPathDescending(const Records& r) const final { return Sorted(r, PathLengthLess, true); }
    Groups GetSortedGroupsByCreatedDateOldFirst(const Records& r) const final { return Sorted(r, CreatedLess, false); }
    Groups GetSortedGroupsByCreatedDateNewFirst(const Records& r) const final { return Sorted(r, CreatedLess, true); }

protected:
    virtual T KeyOf(const Model& record) const = 0;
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
    // Names in the user's culture order; an absent name sorts as an empty one.
    static bool NameLess(const Model& a, const Model& b) {
        static const std::string empty;
        return Platform::Culture::Compare(a.Name ? *a.Name : empty, b.Name ? *b.Name : empty) < 0;
    }
    static bool NameLengthLess(const Model& a, const Model& b) { return Utf16Length(a.Name) < Utf16Length(b.Name); }
    static bool SizeLess(const Model& a, const Model& b) { return a.FileSize < b.FileSize; }
    static bool PathLengthLess(const Model& a, const Model& b) { return Utf16Length(a.Path) < Utf16Length(b.Path); }
    static bool CreatedLess(const Model& a, const Model& b) { return a.CreatedDateStamp < b.CreatedDateStamp; }

    Groups Sorted(const Records& records, Less less, bool descending) const {
        Records sorted = records;
        if (descending)
            std::stable_sort(sorted.begin(), sorted.end(), [less](const Model& a, const Model& b) { return less(b, a); });
        else
            std::stable_sort(sorted.begin(), sorted.end(), less);
        return Group(sorted);
    }

    Groups Group(const Records& records) const {
        Groups groups;
        std::unordered_map<T, std::size_t> indexOfKey;
        std::unordered_set<std::optional<std::string>> seenPaths;
        for (const auto& record : records) {
            if (!seenPaths.insert(record.Path).second) continue;
            T key = KeyOf(record);
            auto [it, added] = indexOfKey.try_emplace(key, groups.size());
            if (added) groups.push_back({std::move(key), {}});
            groups[it->second].Items.push_back(record);
        }
        if (!KeepsSingleMemberGroups())
            std::erase_if(groups, [](const auto& g) { return g.Items.size() < 2; });
        return groups;
    }
};

} // namespace Velmora::Services
