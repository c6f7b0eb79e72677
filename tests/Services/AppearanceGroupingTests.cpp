#include "AppearanceTestSupport.h"
#include "Services/AppearanceScan.h"
#include "Support/TestSupport.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

using namespace Velmora;
using Interfaces::Core::MakeColor;
using Services::AppearanceScan;
using Services::ImageData;

namespace {

// A record of height 80 with every measure equal to the others' unless changed.
ImageData Img(const std::string& path, std::int32_t height = 80, std::uint64_t hash = 0) {
    ImageData d;
    d.Path = path;
    d.Name = path;
    d.Height = height;
    d.TL = d.TR = d.CentreAVG = d.BL = d.BR = 100;
    d.ArkSPDelta = 900;
    d.CentreDelta = 3000;
    d.PHash = hash;
    d.CropColRectDeltaPrecision = MakeColor(128, 128, 128);
    return d;
}

// The first n bits set, from bit 1 upwards (bit 0 of a hash is always clear).
std::uint64_t Bits(int n, int from = 1) {
    std::uint64_t v = 0;
    for (int i = 0; i < n; ++i) v |= std::uint64_t{1} << (from + i);
    return v;
}

// Far apart in the a*b* plane, so phase two never links them.
void FarColours(ImageData& a, ImageData& b) {
    a.CropColRectDeltaPrecision = MakeColor(255, 0, 0);
    b.CropColRectDeltaPrecision = MakeColor(0, 0, 255);
}

std::vector<std::vector<std::string>> Paths(const std::vector<AppearanceScan::Group>& groups) {
    std::vector<std::vector<std::string>> result;
    for (const auto& g : groups) {
        std::vector<std::string> paths;
        for (const auto& m : g) paths.push_back(m.Path);
        result.push_back(paths);
    }
    return result;
}

using PathGroups = std::vector<std::vector<std::string>>;

} // namespace

TEST(AppearanceGrouping, HeightBucketsKeepFirstAppearanceOrder) {
    AppearanceScan scan;
    const auto buckets = scan.GroupByHeight({Img("a", 80), Img("b", 82), Img("c", 80), Img("d", 67)});
    EXPECT_EQ(Paths(buckets), (PathGroups{{"a", "c"}, {"b"}, {"d"}}));
    EXPECT_TRUE(scan.GroupByHeight({}).empty());
    EXPECT_TRUE(scan.GroupFinal({}, 10, 5).empty());
    EXPECT_TRUE(scan.GroupByPhaseOne({}, 10, 5).empty());
}

TEST(AppearanceGrouping, OnlyEqualHeightsAreCompared) {
    AppearanceScan scan;
    // Identical measures, heights 80, 80 and 82: the third is alone at its height and is
    // never part of the result.
    const auto groups = scan.GroupFinal({Img("a", 80), Img("b", 80), Img("c", 82)}, 10, 5);
    EXPECT_EQ(Paths(groups), (PathGroups{{"a", "b"}}));
    ASSERT_EQ(groups[0].size(), 2u);
    EXPECT_EQ(groups[0][0].SimHash, groups[0][1].SimHash);
    EXPECT_LE(groups[0][0].SimHash, 0xFFFFFFFFull);
}

TEST(AppearanceGrouping, PhaseOneRules) {
    AppearanceScan scan;
    struct Case {
        const char* what;
        std::uint64_t hashB;
        int regionDiff;
        double spiralDiff, patchDiff;
        bool linked;
    };
    const Case cases[] = {
        {"h 5 links whatever the means", Bits(5), 50, 50, 50, true},
        {"h 6 with differing means stays apart", Bits(6), 11, 0, 0, false},
        {"h 6 with agreeing means links", Bits(6), 0, 0, 0, true},
        {"score 8 at every boundary", Bits(12), 10, 5, 10, true},
        {"h 13 scores 7", Bits(13), 0, 0, 0, false},
        {"region 11 scores 7", Bits(12), 11, 5, 10, false},
        {"spiral 5.5 scores 7", Bits(12), 10, 5.5, 10, false},
        {"patch 10.5 scores 7", Bits(12), 10, 5, 10.5, false},
    };
    for (const auto& c : cases) {
        ImageData a = Img("a"), b = Img("b", 80, c.hashB);
        b.TL = a.TL + c.regionDiff;
        b.TR = a.TR - c.regionDiff;
        b.CentreAVG = a.CentreAVG + c.regionDiff;
        b.BL = a.BL - c.regionDiff;
        b.BR = a.BR + c.regionDiff;
        b.ArkSPDelta = a.ArkSPDelta - c.spiralDiff;
        b.CentreDelta = a.CentreDelta + c.patchDiff;
        FarColours(a, b);
        const auto phaseOne = scan.GroupByPhaseOne({a, b}, 10, 5);
        const auto final = scan.GroupFinal({a, b}, 10, 5);
        if (c.linked) {
            EXPECT_EQ(Paths(phaseOne), (PathGroups{{"a", "b"}})) << c.what;
            EXPECT_EQ(Paths(final), (PathGroups{{"a", "b"}})) << c.what;
        } else {
            EXPECT_EQ(Paths(phaseOne), (PathGroups{{"a"}, {"b"}})) << c.what;
            // Both are singletons of one height that phase two does not link either: each
            // is kept alone under its own identifier.
            ASSERT_EQ(Paths(final), (PathGroups{{"a"}, {"b"}})) << c.what;
            EXPECT_NE(final[0][0].SimHash, final[1][0].SimHash) << c.what;
        }
    }
}

TEST(AppearanceGrouping, LinksAreTransitiveAndGroupsKeepInputOrder) {
    AppearanceScan scan;
    // c-b and b-a are 4 apart, a-c 8 apart with differing means: one group all the same.
    ImageData a = Img("a", 80, 0), b = Img("b", 80, Bits(4)), c = Img("c", 80, Bits(8));
    c.TL = 0;
    const auto groups = scan.GroupFinal({c, a, Img("x", 50), b}, 10, 5);
    ASSERT_EQ(Paths(groups), (PathGroups{{"c", "a", "b"}}));
    EXPECT_EQ(groups[0][0].SimHash, groups[0][2].SimHash);
}

TEST(AppearanceGrouping, PhaseTwoGivesSingletonsASecondChance) {
    AppearanceScan scan;
    struct Case {
        Interfaces::Core::Color a, b;
        PathGroups expected;
    };
    const Case cases[] = {
        {MakeColor(128, 128, 128), MakeColor(132, 128, 128), {{"p", "q"}, {"s", "t"}}},
        {MakeColor(200, 100, 50), MakeColor(205, 100, 50), {{"p", "q"}, {"s"}, {"t"}}},
    };
    for (const auto& c : cases) {
        // p and q link in phase one; s and t are 9 apart with differing means.
        ImageData p = Img("p"), q = Img("q"), s = Img("s", 80, Bits(20, 30)), t = Img("t", 80, Bits(20, 30) ^ Bits(9));
        s.TL = 0;
        s.CropColRectDeltaPrecision = c.a;
        t.CropColRectDeltaPrecision = c.b;
        ASSERT_EQ(scan.GroupByPhaseOne({p, s, q, t}, 10, 5).size(), 3u);
        EXPECT_EQ(Paths(scan.GroupFinal({p, s, q, t}, 10, 5)), c.expected);
    }
    // A singleton with no other singleton of its height is dropped.
    ImageData lone = Img("lone", 80, Bits(40));
    EXPECT_EQ(Paths(scan.GroupFinal({Img("p"), lone, Img("q")}, 10, 5)), (PathGroups{{"p", "q"}}));
}

// Paths differing only in case are two files here: a grouped image must not be pulled into
// phase two by a singleton whose path matches it loosely.
TEST(AppearanceGrouping, SingletonPathsMatchExactly) {
    AppearanceScan scan;
    ImageData upper = Img("/p/X.jpg", 80, 0), partner = Img("/p/Y.jpg", 80, Bits(2));
    ImageData lower = Img("/p/x.jpg", 80, Bits(9, 10));
    lower.TL = 0;
    const auto groups = scan.GroupFinal({upper, partner, lower}, 10, 5);
    EXPECT_EQ(Paths(groups), (PathGroups{{"/p/X.jpg", "/p/Y.jpg"}}));
}

TEST(AppearanceGrouping, GroupIdentifiersDiffer) {
    std::set<std::uint64_t> seen;
    for (int i = 0; i < 200; ++i) {
        const auto id = AppearanceScan::NewGroupIdentifier();
        EXPECT_LE(id, 0xFFFFFFFFull);
        seen.insert(id);
    }
    EXPECT_GE(seen.size(), 199u);
}

TEST(AppearanceGrouping, StoresEveryGroupedRecordOnceInOneCall) {
    auto dispatcher = Tests::TestDispatcher();
    Tests::ImageServicesScope services;
    AppearanceScan scan;

    // Nothing measured: AddFiles is still called, with no record.
    auto empty = scan.ProcessGroupedSimilarImageFiles();
    dispatcher->RunUntilIdle();
    empty.Result();
    ASSERT_EQ(services.Storage->Calls.size(), 1u);
    EXPECT_TRUE(services.Storage->Calls[0].empty());
}
