// The sets the store forms from its records must be the grouping services' sets exactly:
// same members, same order, same numbering, for every criterion and every sort order.
#include "Platform/Culture.h"
#include "Services/DBContextService.h"
#include "Services/DuplicatesGroupingByContentService.h"
#include "Services/DuplicatesGroupingBySameAppearanceService.h"
#include "Services/DuplicatesGroupingBySameNameService.h"
#include "Services/DuplicatesGroupingBySameNameSizeService.h"
#include "Services/DuplicatesGroupingBySameSizeService.h"
#include "Support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

using namespace Velmora;
using DataModel::Model::FileContentModel;
using Interfaces::StoredSetsQuery;
using Platform::DateTimeOffset;

namespace {

// Ties on every sort key, repeated paths with other fields (the first in sequence stays),
// names that differ only in case, absent names and keys, names other than the path's end,
// texts outside the basic plane, creation stamps whose offsets change their order, sizes of
// every magnitude, sets of one.
std::vector<FileContentModel> Records() {
    struct R {
        const char* path;
        const char* name; // null: absent
        std::uint64_t size;
        std::uint64_t hash;
        int hour;
        int offset;
    };
    const R rows[] = {
        {"/t/a/photo.jpg", "photo.jpg", 100, 7, 10, 0},
        {"/t/b/Photo.JPG", "Photo.JPG", 100, 7, 11, 120},
        {"/t/c/b.png", "b.png", 300, 9, 8, -60},
        {"/t/d/\xC3\xA9t\xC3\xA9.txt", "\xC3\xA9t\xC3\xA9.txt", 300, 9, 9, 0},
        {"/t/a/photo.jpg", "photo.jpg", 999, 5, 1, 0}, // repeat of the first path
        {"/t/e/\xF0\x9F\x98\x80.png", "\xF0\x9F\x98\x80.png", 5, 3, 10, 0},
        {"/t/f/zz.png", "zz.png", 5, 3, 10, 0},
        {"/t/g/none", nullptr, 5, 11, 12, 0},
        {"/t/h/none", nullptr, 5, 11, 7, 0},
        {"/t/i/apple.png", "apple.png", std::numeric_limits<std::uint64_t>::max(), 13, 6, 0},
        {"/t/j/apple.png", "apple.png", 1, 13, 6, 0},
        {"/t/k/lonely.bin", "lonely.bin", 77, 21, 3, 0},
        {"/t/c/b.png", "b.png", 300, 4, 2, 0}, // repeat with another key
        {"/t/l/b.png", "b.png", 300, 9, 8, -60},
        {"/t/m/stored.png", "B.png", 300, 9, 5, 0}, // a name other than the path's end
        {"/t/n/xb.png", "b.png", 5, 3, 4, 0},       // the path ends in the name, no folder before it
    };
    std::vector<FileContentModel> records;
    for (const auto& r : rows) {
        FileContentModel m;
        m.Path = r.path;
        if (r.name) m.Name = r.name;
        m.FileSize = r.size;
        m.Hash = r.hash;
        m.SimHash = r.hash * 3;
        if (r.name) m.NSHash = std::to_string(r.size) + r.name;
        m.AccessKey = "token";
        m.CreatedDateStamp = DateTimeOffset::FromParts(2024, 3, 5, r.hour, 0, 0, 0, r.offset);
        m.CreatedDate = "March 05, 2024";
        records.push_back(std::move(m));
    }
    return records;
}

template <typename T>
using Op = typename Interfaces::IDuplicatesGroupingService<T>::Groups (Interfaces::IDuplicatesGroupingService<T>::*)(
    const std::vector<FileContentModel>&) const;

template <typename T>
std::vector<std::pair<Op<T>, StoredSetsQuery::Order>> AllOrders() {
    using I = Interfaces::IDuplicatesGroupingService<T>;
    using O = StoredSetsQuery::Order;
    return {{&I::GetGroups, O::Stored},
            {&I::GetSortedGroupsByName, O::Name},
            {&I::GetSortedGroupsByNameDescending, O::NameDescending},
            {&I::GetSortedGroupsByNameLength, O::NameLength},
            {&I::GetSortedGroupsByNameLengthDescending, O::NameLengthDescending},
            {&I::GetSortedGroupsBySize, O::Size},
            {&I::GetSortedGroupsBySizeDescending, O::SizeDescending},
            {&I::GetSortedGroupsByPath, O::PathLength},
            {&I::GetSortedGroupsByPathDescending, O::PathLengthDescending},
            {&I::GetSortedGroupsByCreatedDateOldFirst, O::CreatedOldFirst},
            {&I::GetSortedGroupsByCreatedDateNewFirst, O::CreatedNewFirst}};
}

// Each set as the keys of its members, in order.
using Sets = std::vector<std::vector<std::int32_t>>;

template <typename T>
void ExpectStoreFormsTheSameSets(const Interfaces::IDuplicatesGroupingService<T>& grouping, const char* what) {
    Services::DBContextService store;
    const auto records = store.GetFileContentModels();
    auto query = grouping.StoredSets();
    ASSERT_TRUE(query) << what;
    int order = 0;
    for (const auto& [op, stored] : AllOrders<T>()) {
        Sets expected;
        for (const auto& group : (grouping.*op)(records)) {
            expected.emplace_back();
            for (const auto& m : group.Items) expected.back().push_back(m.ID);
        }
        query->SortOrder = stored;
        std::vector<std::uint32_t> sizes;
        std::vector<std::int32_t> byPlace;
        std::vector<FileContentModel> read;
        ASSERT_TRUE(store.ReadStoredSets(
            *query,
            [&](std::vector<std::uint32_t> setSizes) {
                sizes = std::move(setSizes);
                std::size_t records = 0;
                for (auto size : sizes) records += size;
                byPlace.assign(records, 0);
            },
            [&](FileContentModel&& m, std::size_t place) {
                ASSERT_LT(place, byPlace.size());
                EXPECT_EQ(byPlace[place], 0) << "one record per place";
                byPlace[place] = m.ID;
                read.push_back(std::move(m));
            }))
            << what;
        Sets got;
        std::size_t place = 0;
        for (auto size : sizes) {
            got.emplace_back();
            for (std::uint32_t i = 0; i < size; ++i) got.back().push_back(byPlace[place++]);
        }
        EXPECT_EQ(got, expected) << what << ", order " << order;
        // The records come whole, as GetFileContentModels gives them.
        for (const auto& m : read) {
            const auto found = std::lower_bound(records.begin(), records.end(), m.ID,
                                                [](const FileContentModel& r, std::int32_t id) { return r.ID < id; });
            ASSERT_TRUE(found != records.end() && found->ID == m.ID);
            const auto& original = *found;
            EXPECT_EQ(m.Path, original.Path);
            EXPECT_EQ(m.Name, original.Name);
            EXPECT_EQ(m.FileSize, original.FileSize);
            EXPECT_EQ(m.AccessKey, original.AccessKey);
            EXPECT_EQ(m.CreatedDate, original.CreatedDate);
            EXPECT_EQ(m.CreatedDateStamp.Ticks, original.CreatedDateStamp.Ticks);
            EXPECT_EQ(m.CreatedDateStamp.OffsetMinutes, original.CreatedDateStamp.OffsetMinutes);
            EXPECT_EQ(m.Hash, original.Hash);
            EXPECT_EQ(m.NSHash, original.NSHash);
        }
        ++order;
    }
}

class StoredSets : public ::testing::Test {
protected:
    void SetUp() override {
        Platform::Culture::SetCurrentForTests("en-US");
        Services::DBContextService store;
        store.MigrateDB();
        auto records = Records();
        ASSERT_TRUE(store.AddFiles(records));
    }
    void TearDown() override { Platform::Culture::SetCurrentForTests(""); }
    Tests::ScopedDataDir dataDir_;
};

} // namespace

TEST_F(StoredSets, AreTheGroupingServicesSetsForEveryCriterionAndOrder) {
    ExpectStoreFormsTheSameSets(Services::DuplicatesGroupingByContentService(), "content");
    ExpectStoreFormsTheSameSets(Services::DuplicatesGroupingBySameAppearanceService(), "appearance");
    ExpectStoreFormsTheSameSets(Services::DuplicatesGroupingBySameSizeService(), "size");
    ExpectStoreFormsTheSameSets(Services::DuplicatesGroupingBySameNameService(), "name");
    ExpectStoreFormsTheSameSets(Services::DuplicatesGroupingBySameNameSizeService(), "name and size");
}

// Thousands of records: long paths repeated far apart, keys and sort keys shared by many.
TEST_F(StoredSets, ManyRecordsGiveTheGroupingServicesSets) {
    Services::DBContextService store;
    ASSERT_TRUE(store.CleanFileContents());
    const char* stems[] = {"photo", "Photo", "\xC3\xA9t\xC3\xA9", "b", "\xF0\x9F\x98\x80", ""};
    std::vector<FileContentModel> records;
    for (int i = 0; i < 4000; ++i) {
        FileContentModel m;
        const int file = (i * 37) % 3100; // every 3100th record repeats a path
        m.Name = std::string(stems[file % 6]) + std::to_string(file % 53);
        // Long enough that the paths fill more than one of the store's text blocks.
        m.Path = "/t/" + std::string(300 + file % 13, 'd') + std::to_string(file % 41) + "/" + *m.Name + "-" + std::to_string(file);
        m.FileSize = static_cast<std::uint64_t>(i % 89) * 1000 + (i % 7 == 0 ? std::numeric_limits<std::uint64_t>::max() - 5 : 0);
        m.Hash = static_cast<std::uint64_t>(file % 701) << 40;
        m.SimHash = static_cast<std::uint64_t>(file % 233);
        m.NSHash = std::to_string(m.FileSize % 5) + *m.Name;
        m.AccessKey = "token";
        m.CreatedDateStamp = DateTimeOffset::FromParts(2024, 3, 1 + i % 28, i % 24, i % 60, 0, 0, (i % 5 - 2) * 60);
        m.CreatedDate = "March 05, 2024";
        records.push_back(std::move(m));
    }
    ASSERT_TRUE(store.AddFiles(records));
    ExpectStoreFormsTheSameSets(Services::DuplicatesGroupingByContentService(), "content");
    ExpectStoreFormsTheSameSets(Services::DuplicatesGroupingBySameSizeService(), "size");
    ExpectStoreFormsTheSameSets(Services::DuplicatesGroupingBySameNameService(), "name");
    ExpectStoreFormsTheSameSets(Services::DuplicatesGroupingBySameNameSizeService(), "name and size");
}

TEST_F(StoredSets, AnEmptyStoreGivesNoRecord) {
    Services::DBContextService store;
    ASSERT_TRUE(store.CleanFileContents());
    StoredSetsQuery query;
    query.KeepsSingleMemberSets = true;
    int calls = 0;
    for (auto order : {StoredSetsQuery::Order::Stored, StoredSetsQuery::Order::Name, StoredSetsQuery::Order::CreatedNewFirst}) {
        query.SortOrder = order;
        std::vector<std::uint32_t> sizes{1};
        EXPECT_TRUE(store.ReadStoredSets(
            query, [&](std::vector<std::uint32_t> setSizes) { sizes = std::move(setSizes); },
            [&](FileContentModel&&, std::size_t) { ++calls; }));
        EXPECT_TRUE(sizes.empty());
    }
    EXPECT_EQ(calls, 0);
}

// Stores of at least `records` records are read in key ranges at once while it lives.
struct ReadInRangesFrom {
    explicit ReadInRangesFrom(std::size_t records) { Services::DBContextService::SetParallelReadFrom(records); }
    ~ReadInRangesFrom() { Services::DBContextService::SetParallelReadFrom(0); }
    ReadInRangesFrom(const ReadInRangesFrom&) = delete;
    ReadInRangesFrom& operator=(const ReadInRangesFrom&) = delete;
};

// A store large enough to be read in several key ranges at once, with paths repeated across
// those ranges; then with one range's records nearly all removed, and with most records
// removed, so the keys leave wide gaps.
TEST_F(StoredSets, ALargeStoreReadInRangesAndWithGapsGivesTheGroupingServicesSets) {
    const ReadInRangesFrom ranges(16384);
    Services::DBContextService store;
    ASSERT_TRUE(store.CleanFileContents());
    constexpr int Count = 70000;
    std::vector<FileContentModel> records;
    records.reserve(Count);
    for (int i = 0; i < Count; ++i) {
        FileContentModel m;
        // Every 997th record repeats the path of one far back, in another range.
        const int file = i % 997 == 996 ? i - 40000 + (i < 40000 ? 40000 : 0) : i;
        m.Name = (file % 3 ? "n" : "\xC3\xA9") + std::to_string(file % 5000);
        m.Path = "/t/" + std::to_string(file % 300) + "/" + *m.Name + "-" + std::to_string(file);
        m.FileSize = static_cast<std::uint64_t>(file % 4000);
        m.Hash = static_cast<std::uint64_t>(file % 9000) * 0x9E3779B97F4A7C15ULL;
        m.NSHash = std::to_string(m.FileSize) + *m.Name;
        m.CreatedDateStamp = DateTimeOffset::FromParts(2024, 1 + i % 12, 1 + i % 28, i % 24, 0, 0, 0, 0);
        records.push_back(std::move(m));
    }
    ASSERT_TRUE(store.AddFiles(records));
    ExpectStoreFormsTheSameSets(Services::DuplicatesGroupingByContentService(), "content");
    ExpectStoreFormsTheSameSets(Services::DuplicatesGroupingBySameNameService(), "name");

    // One range's keys nearly all gone: the ranges hold very different counts.
    std::vector<std::string> gone;
    for (int i = 20000; i < 36000; ++i) gone.push_back(*records[static_cast<std::size_t>(i)].Path);
    ASSERT_TRUE(store.RemoveFileContentsOfPaths(gone));
    ExpectStoreFormsTheSameSets(Services::DuplicatesGroupingByContentService(), "content, a range emptied");

    gone.clear();
    for (int i = 0; i < Count; ++i)
        if (i % 4 != 0 || (i > 20000 && i < 50000)) gone.push_back(*records[static_cast<std::size_t>(i)].Path);
    ASSERT_TRUE(store.RemoveFileContentsOfPaths(gone));
    ExpectStoreFormsTheSameSets(Services::DuplicatesGroupingByContentService(), "content, gaps");
}

// Paths are compared as their folder part and their last part: thousands of folders, each
// read by several ranges; last parts shared across folders; folders that are the start of
// other folders or of other paths; paths repeated in another range; paths with no folder
// part, with an empty last part, empty and absent.
TEST_F(StoredSets, PathsOfThousandsOfFoldersReadInRangesGiveTheGroupingServicesSets) {
    const ReadInRangesFrom ranges(16384);
    Services::DBContextService store;
    ASSERT_TRUE(store.CleanFileContents());
    constexpr int Count = 18000;
    std::vector<FileContentModel> records;
    records.reserve(Count);
    for (int i = 0; i < Count; ++i) {
        FileContentModel m;
        const int file = i % 23 == 22 ? i - 9000 + (i < 9000 ? 9000 : 0) : i; // a repeat from far away
        const int folder = file % 2600;
        m.Name = "f" + std::to_string(file % 50);
        switch (file % 200) {
        case 0: m.Path = "/t/" + std::to_string(folder / 10) + "/" + std::to_string(folder % 10) + *m.Name; break; // "/t/1/2f3"
        case 1: m.Path = "/t/" + std::to_string(folder) + "/"; break;    // no last part
        case 2: m.Path = "loose" + std::to_string(file % 7); break;     // no folder part
        case 3: m.Path = file % 400 == 3 ? std::optional<std::string>() : std::optional<std::string>(""); break;
        default: m.Path = "/t/" + std::to_string(folder) + "/" + *m.Name; break; // "/t/12/f3"
        }
        m.FileSize = static_cast<std::uint64_t>(file % 3000);
        m.Hash = static_cast<std::uint64_t>(file % 5000) * 0x9E3779B97F4A7C15ULL;
        m.NSHash = std::to_string(m.FileSize % 7) + *m.Name;
        m.CreatedDateStamp = DateTimeOffset::FromParts(2024, 1 + i % 12, 1 + i % 28, i % 24, 0, 0, 0, 0);
        records.push_back(std::move(m));
    }
    ASSERT_TRUE(store.AddFiles(records));
    ExpectStoreFormsTheSameSets(Services::DuplicatesGroupingBySameSizeService(), "size");
    ExpectStoreFormsTheSameSets(Services::DuplicatesGroupingBySameNameService(), "name");
}
