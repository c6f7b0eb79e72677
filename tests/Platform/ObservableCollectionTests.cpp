/*
 * Checks the list through its notifications and its storage: each change that alters the content
 * must announce the right range, and a refused or empty one must stay silent. Handlers copy what
 * they are told, and the tests compare that with the list's items. Shrinking is tested as well,
 * since a list that has been emptied must not hold on to its memory.
 */
#include "Platform/Mvvm/ObservableCollection.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using namespace Velmora::Platform;

namespace {

using Kind = CollectionChange::Kind;

// A comparable copy of one notification, so a whole sequence can be checked in order with a single
// comparison.
struct Seen {
    Kind action;
    std::size_t index;
    std::size_t count;
    bool operator==(const Seen&) const = default;
};

TEST(ObservableCollection, EachChangeRaisesItsRange) {
    ObservableCollection<int> list;
    std::vector<Seen> seen;
    list.CollectionChanged.Subscribe([&](const CollectionChange& c) { seen.push_back({c.Action, c.Index, c.Count}); });

    list.Add(1);
    list.Add(3);
    list.Insert(1, 2);
    list.AddRange({4, 5, 6});
    list.AddRange({});
    list.RemoveAt(0);
    EXPECT_TRUE(list.Remove(5));
    EXPECT_FALSE(list.Remove(42));
    EXPECT_EQ(list.Items(), (std::vector<int>{2, 3, 4, 6}));
    list.RemoveRange(1, 2);
    // A start equal to the size is valid when the count is zero, and raises nothing.
    list.RemoveRange(2, 0);
    EXPECT_EQ(list.Items(), (std::vector<int>{2, 6}));
    list.Reset({9});
    list.Clear();

    // Twelve calls give nine notifications; the empty AddRange, the failed Remove and the
    // zero-length RemoveRange are silent. Reset and Clear both report 0, 0, so a handler must read
    // the new content from the list.
    EXPECT_EQ(seen, (std::vector<Seen>{{Kind::Inserted, 0, 1}, {Kind::Inserted, 1, 1}, {Kind::Inserted, 1, 1},
                                       {Kind::Inserted, 3, 3}, {Kind::Removed, 0, 1}, {Kind::Removed, 3, 1},
                                       {Kind::Removed, 1, 2}, {Kind::Reset, 0, 0}, {Kind::Reset, 0, 0}}));
    EXPECT_TRUE(list.empty());
}

TEST(ObservableCollection, AListEmptiedInSlicesOrClearedGivesItsStorageBack) {
    // A long result list is emptied before the next one is made: what it held must not
    // stay reserved beside the new list.
    ObservableCollection<int> list;
    list.Reserve(40000);
    list.AddRange(std::vector<int>(40000, 7));
    while (list.size() > 1000) {
        list.RemoveRange(list.size() - 1000, 1000);
        // The bound starts to bite below 10000 items: at 9000 it is 36003, less than the 40000
        // reserved, so storage must have been given back by then.
        EXPECT_LE(list.Items().capacity(), 4 * list.size() + 3) << list.size();
    }
    EXPECT_EQ(list.Items(), std::vector<int>(1000, 7));
    list.Clear();
    // Clearing a vector alone would keep its capacity; zero shows that the storage was released
    // too.
    EXPECT_EQ(list.Items().capacity(), 0u);
}

TEST(ObservableCollection, PositionsPastTheEndAreRefusedWithoutANotification) {
    ObservableCollection<int> list({1});
    int raised = 0;
    list.CollectionChanged.Subscribe([&](const CollectionChange&) { ++raised; });
    // With one item, position 1 would still append; 2 is the first one refused.
    EXPECT_THROW(list.Insert(2, 0), std::out_of_range);
    EXPECT_THROW(list.RemoveAt(1), std::out_of_range);
    EXPECT_THROW(list.RemoveRange(0, 2), std::out_of_range);
    // The start is checked even when there is nothing to remove.
    EXPECT_THROW(list.RemoveRange(2, 0), std::out_of_range);
    EXPECT_EQ(raised, 0);
    EXPECT_EQ(list.Count(), 1u);
}

TEST(ObservableCollection, AHandlerMayUnsubscribeItselfWhileRaised) {
    ObservableCollection<int> list;
    std::optional<Event<const CollectionChange&>::Token> token;
    int first = 0, second = 0;
    // The token is filled in only once Subscribe returns; the handler reads it later, at the first
    // Add.
    token = list.CollectionChanged.Subscribe([&](const CollectionChange&) {
        ++first;
        list.CollectionChanged.Unsubscribe(*token);
    });
    list.CollectionChanged.Subscribe([&](const CollectionChange&) { ++second; });
    list.Add(1);
    list.Add(2);
    EXPECT_EQ(first, 1);
    // The removal during the first raise must not make the next handler miss its turn.
    EXPECT_EQ(second, 2);
}

} // namespace
