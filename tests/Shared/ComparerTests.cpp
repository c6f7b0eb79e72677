/*
 * Checks that file and folder records count as the same when their paths match byte for byte,
 * whatever their other fields hold, and that equal records hash alike, as unordered containers
 * require.
 */
#include "Shared/FileContentModelComparer.h"
#include "Shared/FolderContentModelComparer.h"

#include <gtest/gtest.h>

#include <unordered_set>

using namespace Velmora;

TEST(Comparer, RecordsAreEqualByPathAloneCaseSensitive) {
    DataModel::Model::FileContentModel a, b, c;
    a.Path = "/x/a.png";
    a.Name = "a.png";
    a.Hash = 1;
    b.Path = "/x/a.png";
    b.Name = "other";
    b.Hash = 2;
    c.Path = "/x/A.png";
    Shared::FileContentModelComparer cmp;
    EXPECT_TRUE(cmp.Equals(a, b));
    EXPECT_EQ(cmp.GetHashCode(a), cmp.GetHashCode(b));
    EXPECT_FALSE(cmp.Equals(a, c));
    // The comparer is passed twice, as hasher and as equality. Inserting b finds a's path and is
    // refused, while c differs in one letter's case and goes in.
    std::unordered_set<DataModel::Model::FileContentModel, Shared::FileContentModelComparer, Shared::FileContentModelComparer> set;
    EXPECT_TRUE(set.insert(a).second);
    EXPECT_FALSE(set.insert(b).second);
    EXPECT_EQ(set.begin()->Name, "a.png"); // the first one stays
    EXPECT_TRUE(set.insert(c).second);

    DataModel::Model::FolderContentModel f1, f2, f3;
    f1.Path = "/x/empty";
    f1.Name = "empty";
    f2.Path = "/x/empty";
    f3.Path = "/x/Empty";
    Shared::FolderContentModelComparer fcmp;
    EXPECT_TRUE(fcmp.Equals(f1, f2));
    EXPECT_EQ(fcmp.GetHashCode(f1), fcmp.GetHashCode(f2));
    EXPECT_FALSE(fcmp.Equals(f1, f3));
}
