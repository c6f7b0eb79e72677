#pragma once

namespace Velmora::Interfaces {

// Duplicate sets described so the store can form them from its records itself: the same
// sets, members and order as a grouping service makes from every record read into memory.
struct StoredSetsQuery {
    // The record field that keys a set (an absent text counts as an empty one).
    enum class Key { Hash, FileSize, Name, NSHash, SimHash };
    // The grouping operation: the stored order, or one of the ten sort orders.
    enum class Order {
        Stored,
        Name,
        NameDescending,
        NameLength,
        NameLengthDescending,
        Size,
        SizeDescending,
        PathLength,
        PathLengthDescending,
        CreatedOldFirst,
        CreatedNewFirst,
    };
    Key SetKey = Key::Hash;
    bool KeepsSingleMemberSets = false;
    Order SortOrder = Order::Stored;
};

} // namespace Velmora::Interfaces
