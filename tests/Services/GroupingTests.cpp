/*
 * Checks how the grouping services sort records into sets, by content, appearance, size, name, or
 * name and size together. Small records go through a service's operation and the resulting groups
 * are reduced to lists of paths, so one comparison covers membership, the order of the groups and
 * the order inside each. The expectations pin down the rules shared by the operations: which key
 * is used, when a set of one is dropped, which copy of a repeated path stays, and how ties are
 * ordered. Name order depends on the current culture, so the fixture fixes it for each test.
 */
#include "Platform/Culture.h"
#include "Services/DuplicatesGroupingByContentService.h"
#include "Services/DuplicatesGroupingBySameAppearanceService.h"
#include "Services/DuplicatesGroupingBySameNameService.h"
#include "Services/DuplicatesGroupingBySameNameSizeService.h"
#include "Services/DuplicatesGroupingBySameSizeService.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace Velmora;
using DataModel::Model::FileContentModel;
using Platform::DateTimeOffset;

namespace {

// With the defaults, records share size, name and hashes and differ only by path, so they fall
// into one set; a test changes just the field it is about.
FileContentModel Rec(std::string path, std::string name = "f", std::uint64_t size = 1, std::uint64_t hash = 1) {
    FileContentModel m;
    m.Path = std::move(path);
    m.Name = std::move(name);
    m.FileSize = size;
    m.Hash = hash;
    m.SimHash = hash;
    // Reads the name back from the record because the parameter has been moved from. Size 10 and
    // "Photo.JPG" give "10Photo.JPG".
    m.NSHash = std::to_string(size) + *m.Name;
    return m;
}

// A pointer to a member of the interface can be applied to any service derived from it, so one
// list of operations serves all the services with the same key type.
template <typename T>
using Op = typename Interfaces::IDuplicatesGroupingService<T>::Groups (Interfaces::IDuplicatesGroupingService<T>::*)(
    const std::vector<FileContentModel>&) const;

// The list is kept by hand: an operation added to the interface is covered by the empty and single
// record checks only once it is added here.
template <typename T>
std::vector<Op<T>> AllOps() {
    using I = Interfaces::IDuplicatesGroupingService<T>;
    return {&I::GetGroups,
            &I::GetSortedGroupsByName,
            &I::GetSortedGroupsByNameDescending,
            &I::GetSortedGroupsByNameLength,
            &I::GetSortedGroupsByNameLengthDescending,
            &I::GetSortedGroupsBySize,
            &I::GetSortedGroupsBySizeDescending,
            &I::GetSortedGroupsByPath,
            &I::GetSortedGroupsByPathDescending,
            &I::GetSortedGroupsByCreatedDateOldFirst,
            &I::GetSortedGroupsByCreatedDateNewFirst};
}

// Keeps the order of groups and members as it is. Path is dereferenced, so each record must have
// one.
template <typename Groups>
std::vector<std::vector<std::string>> Paths(const Groups& groups) {
    std::vector<std::vector<std::string>> out;
    for (const auto& g : groups) {
        out.emplace_back();
        for (const auto& m : g.Items) out.back().push_back(*m.Path);
    }
    return out;
}

class Grouping : public ::testing::Test {
protected:
    // Sorting by name follows the current culture; fixing it keeps the results the same on
    // machines with other locales.
    void SetUp() override { Platform::Culture::SetCurrentForTests("en-US"); }
    void TearDown() override { Platform::Culture::SetCurrentForTests(""); }
};

} // namespace

TEST_F(Grouping, EmptyInputAndSingleRecordForEveryClassAndOperation) {
    Services::DuplicatesGroupingByContentService content;
    Services::DuplicatesGroupingBySameAppearanceService appearance;
    Services::DuplicatesGroupingBySameSizeService size;
    Services::DuplicatesGroupingBySameNameService name;
    Services::DuplicatesGroupingBySameNameSizeService nameSize;
    const std::vector<FileContentModel> none;
    const std::vector<FileContentModel> one{Rec("/a")};
    // These three services have 64-bit keys, the two in the next loop have string keys, and an
    // operation list fits one key type only. Size keeps a set of one, unlike content and
    // appearance.
    for (auto op : AllOps<std::uint64_t>()) {
        EXPECT_TRUE((content.*op)(none).empty());
        EXPECT_TRUE((appearance.*op)(none).empty());
        EXPECT_TRUE((size.*op)(none).empty());
        EXPECT_TRUE((content.*op)(one).empty()) << "content drops sets of one";
        EXPECT_TRUE((appearance.*op)(one).empty()) << "appearance drops sets of one";
        EXPECT_EQ((size.*op)(one).size(), 1U);
    }
    for (auto op : AllOps<std::string>()) {
        EXPECT_TRUE((name.*op)(none).empty());
        EXPECT_TRUE((nameSize.*op)(none).empty());
        EXPECT_EQ((name.*op)(one).size(), 1U);
        EXPECT_EQ((nameSize.*op)(one).size(), 1U);
    }
}

TEST_F(Grouping, KeysOfEachClass) {
    // Two records per key and a stray one, in interleaved input order.
    auto a = Rec("/1/Photo.JPG", "Photo.JPG", 10, 7);
    auto b = Rec("/2/photo.jpg", "photo.jpg", 20, 8);
    auto c = Rec("/3/Photo.JPG", "Photo.JPG", 10, 7);
    auto d = Rec("/4/photo.jpg", "photo.jpg", 20, 8);
    auto e = Rec("/5/x", "x", 30, 9);
    // The similarity values differ from the content hashes but pair the same records, so both
    // services are expected to give the same sets.
    a.SimHash = c.SimHash = 100;
    b.SimHash = d.SimHash = 200;
    e.SimHash = 300;
    std::vector<FileContentModel> in{a, b, c, d, e};
    using P = std::vector<std::vector<std::string>>;
    // Without sorting, groups appear in the order of their first member: a comes before b in the
    // input, so the pair a and c precedes b and d.
    const P pairs{{"/1/Photo.JPG", "/3/Photo.JPG"}, {"/2/photo.jpg", "/4/photo.jpg"}};
    P pairsAndSingle = pairs;
    // The stray record survives only where sets of one are kept.
    pairsAndSingle.push_back({"/5/x"});

    EXPECT_EQ(Paths(Services::DuplicatesGroupingByContentService().GetGroups(in)), pairs);
    EXPECT_EQ(Paths(Services::DuplicatesGroupingBySameAppearanceService().GetGroups(in)), pairs);
    EXPECT_EQ(Paths(Services::DuplicatesGroupingBySameSizeService().GetGroups(in)), pairsAndSingle);
    // Names differing only in case are different keys.
    EXPECT_EQ(Paths(Services::DuplicatesGroupingBySameNameService().GetGroups(in)), pairsAndSingle);
    EXPECT_EQ(Paths(Services::DuplicatesGroupingBySameNameSizeService().GetGroups(in)), pairsAndSingle);
    // The keys themselves are checked as well: the combined key is the record's NSHash, and the
    // second content group carries the hash 8 shared by b and d.
    auto groups = Services::DuplicatesGroupingBySameNameSizeService().GetGroups(in);
    EXPECT_EQ(groups[0].Key, "10Photo.JPG");
    EXPECT_EQ(Services::DuplicatesGroupingByContentService().GetGroups(in)[1].Key, 8U);
}

TEST_F(Grouping, RepeatedPathCountsOnceAndFirstInSequenceStays) {
    Services::DuplicatesGroupingBySameSizeService size;
    auto big = Rec("/a", "a", 5);
    auto small = Rec("/a", "a", 1);
    auto other = Rec("/A", "A", 5); // differs only in case: another file
    // Input order: the first copy stays.
    auto groups = size.GetGroups({big, small, other});
    // The small copy repeats the path "/a" and is dropped, leaving two records of size 5 in one
    // group.
    ASSERT_EQ(groups.size(), 1U);
    EXPECT_EQ(groups[0].Key, 5U);
    EXPECT_EQ(Paths(groups), (std::vector<std::vector<std::string>>{{"/a", "/A"}}));
    // Sorted: repeats are removed after the sort, so the copy sorting first stays.
    groups = size.GetSortedGroupsBySize({big, small, other});
    // Ascending by size the small copy comes first, so now the big one is dropped. Sizes 1 and 5
    // remain, each in a group of its own.
    ASSERT_EQ(groups.size(), 2U);
    EXPECT_EQ(groups[0].Key, 1U);
    EXPECT_EQ(Paths(groups), (std::vector<std::vector<std::string>>{{"/a"}, {"/A"}}));
}

TEST_F(Grouping, EverySortOrderIsStableOnTies) {
    using Content = Services::DuplicatesGroupingByContentService;
    using Ops = Content::Groups (Content::*)(const std::vector<FileContentModel>&) const;
    // r1 has the greater key; r2 and r3 tie, so they keep input order in both directions.
    struct Case {
        const char* what;
        Ops ascending;
        Ops descending;
        // Sets only the field being compared. The hash stays at its default, so the three records
        // always form one content group and only the order inside it varies.
        std::function<void(FileContentModel&, FileContentModel&, FileContentModel&)> keys;
    };
    const std::vector<Case> cases{
        {"name", &Content::GetSortedGroupsByName, &Content::GetSortedGroupsByNameDescending,
         [](auto& r1, auto& r2, auto& r3) { r1.Name = "b.png"; r2.Name = "a.png"; r3.Name = "a.png"; }},
        // UTF-16 units, not bytes: "ééé" is 3 units (6 bytes) and ties with "zzz".
        {"name length", &Content::GetSortedGroupsByNameLength, &Content::GetSortedGroupsByNameLengthDescending,
         [](auto& r1, auto& r2, auto& r3) { r1.Name = "aaaa"; r2.Name = "zzz"; r3.Name = "\xC3\xA9\xC3\xA9\xC3\xA9"; }},
        {"size", &Content::GetSortedGroupsBySize, &Content::GetSortedGroupsBySizeDescending,
         [](auto& r1, auto& r2, auto& r3) { r1.FileSize = 300; r2.FileSize = 100; r3.FileSize = 100; }},
        // Path length, not letters: "/a/aaaa" is longer than "/z/zzz".
        {"path length", &Content::GetSortedGroupsByPath, &Content::GetSortedGroupsByPathDescending,
         [](auto& r1, auto& r2, auto& r3) { r1.Path = "/a/aaaa"; r2.Path = "/z/zzz"; r3.Path = "/a/aaa"; }},
        // Instants, not clock times: r1 10:00+00:00 is later than r2 11:00+02:00 (09:00 UTC),
        // and r3 08:00-01:00 is the same instant as r2.
        {"created", &Content::GetSortedGroupsByCreatedDateOldFirst, &Content::GetSortedGroupsByCreatedDateNewFirst,
         [](auto& r1, auto& r2, auto& r3) {
             // The last argument is the offset in minutes: 11:00 less 120 minutes and 08:00 plus
             // 60 minutes are both 09:00 UTC.
             r1.CreatedDateStamp = DateTimeOffset::FromParts(2024, 3, 5, 10, 0, 0, 0, 0);
             r2.CreatedDateStamp = DateTimeOffset::FromParts(2024, 3, 5, 11, 0, 0, 0, 120);
             r3.CreatedDateStamp = DateTimeOffset::FromParts(2024, 3, 5, 8, 0, 0, 0, -60);
         }},
    };
    for (const auto& c : cases) {
        auto r1 = Rec("/r1"), r2 = Rec("/r2"), r3 = Rec("/r3");
        c.keys(r1, r2, r3);
        // The paths are read after keys has run, because the path length case replaces them.
        // Descending is not ascending reversed, which would give r1, r3, r2; the tied r2 and r3
        // keep their input order.
        const std::vector<std::string> ascending{*r2.Path, *r3.Path, *r1.Path};
        const std::vector<std::string> descending{*r1.Path, *r2.Path, *r3.Path};
        Content content;
        // r1 takes each position in turn while r2 stays ahead of r3, so the expected order is the
        // same for all three inputs.
        for (const auto& input : {std::vector{r1, r2, r3}, std::vector{r2, r1, r3}, std::vector{r2, r3, r1}}) {
            auto up = Paths((content.*c.ascending)(input));
            auto down = Paths((content.*c.descending)(input));
            ASSERT_EQ(up.size(), 1U) << c.what;
            ASSERT_EQ(down.size(), 1U) << c.what;
            EXPECT_EQ(up[0], ascending) << c.what;
            EXPECT_EQ(down[0], descending) << c.what;
        }
    }
}

TEST_F(Grouping, SortedGroupTakesThePlaceOfItsFirstMember) {
    Services::DuplicatesGroupingByContentService content;
    std::vector<FileContentModel> in{Rec("/c", "c.png", 1, 2), Rec("/z", "z.png", 1, 1), Rec("/d", "d.png", 1, 2),
                                     Rec("/b", "b.png", 1, 1)};
    // Sorted by name the records run b, c, d, z with hashes 1, 2, 2, 1. The group of b therefore
    // comes first and takes z with it, although z sorts after c and d. Descending, z leads in the
    // same way.
    EXPECT_EQ(Paths(content.GetSortedGroupsByName(in)),
              (std::vector<std::vector<std::string>>{{"/b", "/z"}, {"/c", "/d"}}));
    EXPECT_EQ(Paths(content.GetSortedGroupsByNameDescending(in)),
              (std::vector<std::vector<std::string>>{{"/z", "/b"}, {"/d", "/c"}}));
}

TEST_F(Grouping, NameOrderIsCultureAwareWhileKeysStayOrdinal) {
    Services::DuplicatesGroupingBySameNameService name;
    // Ordinal order would put every upper-case name first.
    std::vector<FileContentModel> in{Rec("/1", "b.png"), Rec("/2", "Photo.JPG"), Rec("/3", "apple.png"),
                                     Rec("/4", "photo.jpg")};
    // In ordinal order "Photo.JPG" would come first, as upper-case letters have lower codes than
    // "a". The culture's order puts it after "b.png".
    auto groups = name.GetSortedGroupsByName(in);
    std::vector<std::string> keys;
    for (const auto& g : groups) keys.push_back(g.Key);
    // Four keys show that the case variants were not merged. Their order relative to each other is
    // left open, so the last check accepts either.
    ASSERT_EQ(keys.size(), 4U);
    EXPECT_EQ(keys[0], "apple.png");
    EXPECT_EQ(keys[1], "b.png");
    // The two case variants are two sets, placed next to each other.
    EXPECT_TRUE((keys[2] == "photo.jpg" && keys[3] == "Photo.JPG") || (keys[2] == "Photo.JPG" && keys[3] == "photo.jpg"));
}
