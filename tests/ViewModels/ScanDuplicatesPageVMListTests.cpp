#include "DuplicatePageTestSupport.h"
#include "Platform/DateTimeOffset.h"
#include "Platform/DateTimeText.h"
#include "Shared/Utility.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <algorithm>
#include <set>

namespace Velmora::Tests {
namespace {

TEST_F(DuplicatePageTest, SelectionKeysAndFolders) {
    auto vm = MakePage();
    Models::DuplicateResultsSnapshot snapshot;
    // Sets of two, three and one file, below a file row at the very top.
    snapshot.Items = {ResultFile("/t/top.bin", 1),
                      SetHeader(1), ResultFile("/t/A/a1.bin", 10, true), ResultFile("/t/A/B/a2.bin", 10),
                      SetHeader(2), ResultFile("/t/A/b1.bin", 100), ResultFile("/t/b2.bin", 100), ResultFile("/t/A/b3.bin", 100),
                      SetHeader(3), ResultFile("/t/c1.bin", 1000)};
    struct Case {
        std::string key;
        std::vector<std::string> rows;
        bool closesMenu;
    };
    const std::vector<Case> cases = {
        {"selectAll", {"+top.bin", "#1", "+a1.bin", "+a2.bin", "#2", "+b1.bin", "+b2.bin", "+b3.bin", "#3", "+c1.bin"}, false},
        {"unselectAll", {"top.bin", "#1", "a1.bin", "a2.bin", "#2", "b1.bin", "b2.bin", "b3.bin", "#3", "c1.bin"}, false},
        {"selectDupes", {"top.bin", "#1", "a1.bin", "+a2.bin", "#2", "b1.bin", "+b2.bin", "+b3.bin", "#3", "c1.bin"}, false},
        {"/t/A", {"top.bin", "#1", "+a1.bin", "a2.bin", "#2", "+b1.bin", "b2.bin", "+b3.bin", "#3", "c1.bin"}, true},
        {"/t/none", {"top.bin", "#1", "a1.bin", "a2.bin", "#2", "b1.bin", "b2.bin", "b3.bin", "#3", "c1.bin"}, true},
        {"", {"top.bin", "#1", "a1.bin", "a2.bin", "#2", "b1.bin", "b2.bin", "b3.bin", "#3", "c1.bin"}, true},
        {"selectall", {"top.bin", "#1", "a1.bin", "a2.bin", "#2", "b1.bin", "b2.bin", "b3.bin", "#3", "c1.bin"}, true},
    };
    for (const auto& c : cases) {
        vm->ApplyDuplicateResultsSnapshot(snapshot); // a1 checked by hand beforehand
        messages_->Entries.clear();
        Run(vm->SelectionCommand, c.key);
        EXPECT_EQ(Rows(*vm), c.rows) << c.key;
        EXPECT_EQ(messages_->Closed(), c.closesMenu) << c.key;
        ASSERT_FALSE(messages_->Entries.empty());
        EXPECT_TRUE(messages_->Entries.front().ScanInProgress);
        EXPECT_FALSE(messages_->Entries.back().ScanInProgress);
        EXPECT_EQ(vm->TotalDuplicatesSize(), CheckedSum(*vm)) << c.key;
        EXPECT_FALSE(vm->IsAnalyzing());
    }
    EXPECT_EQ(vm->TotalDuplicateCount(), "Found 3 duplicate sets"); // checking leaves it
}

// Two sets, P (10000 bytes: b, aaa) and Q (9000 bytes: cccc, dd), whose names, name
// lengths, sizes, path lengths and creation times order them differently.
class SortTest : public DuplicatePageTest {
protected:
    void WriteFixture() {
        for (auto [name, seed, size] : {std::tuple{"A/sub/dd.bin", 'q', 9000}, std::tuple{"A/sub/aaa.bin", 'p', 10000},
                                        std::tuple{"A/cccc.bin", 'q', 9000}, std::tuple{"A/b.bin", 'p', 10000}}) {
            tree_.Write(name, Bytes(static_cast<std::size_t>(size), seed));
        }
    }
    // Once scanned: the stored creation times, a minute apart in this order: dd, aaa, cccc, b.
    void SetCreationTimes() {
        SQLite::Database db((fs::path(data_->Str()) / "data.db").string(), SQLite::OPEN_READWRITE);
        SQLite::Statement update(db, R"(UPDATE "FileContentModels" SET "CreatedDateStamp" = ? WHERE "Name" = ?)");
        int minute = 0;
        for (const char* name : {"dd.bin", "aaa.bin", "cccc.bin", "b.bin"}) {
            const auto stamp = Platform::DateTimeOffset::FromParts(2024, 3, 1, 12, minute++, 0, 0, 60);
            update.bind(1, Platform::DateTimeText::ToDatabaseText(stamp));
            update.bind(2, name);
            ASSERT_EQ(update.exec(), 1) << name;
            update.reset();
        }
    }
};

TEST_F(SortTest, EachSortKeyRebuildsTheListInItsOwnOrder) {
    WriteFixture();
    auto vm = ScanPage({tree_.Path() / "A"});
    SetCreationTimes();
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        {"ByName", {"#1", "aaa.bin", "+b.bin", "#2", "cccc.bin", "+dd.bin"}},
        {"ByNameDesc", {"#1", "dd.bin", "+cccc.bin", "#2", "b.bin", "+aaa.bin"}},
        {"ByNameLength", {"#1", "b.bin", "+aaa.bin", "#2", "dd.bin", "+cccc.bin"}},
        {"ByNameLengthDesc", {"#1", "cccc.bin", "+dd.bin", "#2", "aaa.bin", "+b.bin"}},
        {"BySize", {"#1", "cccc.bin", "+dd.bin", "#2", "b.bin", "+aaa.bin"}},
        {"BySizeDesc", {"#1", "b.bin", "+aaa.bin", "#2", "cccc.bin", "+dd.bin"}},
        {"ByPath", {"#1", "b.bin", "+aaa.bin", "#2", "cccc.bin", "+dd.bin"}},
        {"ByPathDesc", {"#1", "aaa.bin", "+b.bin", "#2", "dd.bin", "+cccc.bin"}},
        {"ByCreatedDateOldFirst", {"#1", "dd.bin", "+cccc.bin", "#2", "aaa.bin", "+b.bin"}},
        {"ByCreatedDateNewFirst", {"#1", "b.bin", "+aaa.bin", "#2", "cccc.bin", "+dd.bin"}},
    };
    for (const auto& [key, rows] : cases) {
        Run(vm->SelectionCommand, std::string("unselectAll")); // hand-made checks are replaced
        const auto before = vm->FileContentModels();
        Run(vm->SortCommand, key);
        EXPECT_EQ(Rows(*vm), rows) << key;
        EXPECT_NE(vm->FileContentModels(), before) << key; // a new list
        EXPECT_EQ(vm->TotalDuplicatesSize(), CheckedSum(*vm)) << key;
        EXPECT_EQ(vm->TotalDuplicateCount(), "Found 2 duplicate sets");
        EXPECT_FALSE(messages_->Entries.back().ScanInProgress);
    }
    EXPECT_TRUE(Logged("Sort filter used: ByCreatedDateNewFirst"));
}

TEST_F(SortTest, TheSummaryCountsACheckChangedWhileTheListFills) {
    WriteFixture();
    auto vm = ScanPage({tree_.Path() / "A"});
    // While the sorted list fills, the user unchecks the checked row of the first set shown.
    bool unchecked = false;
    std::shared_ptr<Shared::FileRowList> watched;
    const auto listToken = vm->PropertyChanged.Subscribe([&](Platform::ObservableObject*, const std::string& name) {
        if (name != "FileContentModels" || !vm->FileContentModels()) return;
        watched = vm->FileContentModels();
        watched->CollectionChanged.Subscribe([&](const Platform::CollectionChange&) {
            for (const auto& row : *watched)
                if (!unchecked && row->DuplicateSetCount == 0 && row->FileChecked()) {
                    row->SetFileChecked(false);
                    unchecked = true;
                }
        });
    });
    Run(vm->SortCommand, std::string("ByName"));
    vm->PropertyChanged.Unsubscribe(listToken);
    ASSERT_TRUE(unchecked);
    EXPECT_EQ(Rows(*vm), (std::vector<std::string>{"#1", "aaa.bin", "b.bin", "#2", "cccc.bin", "+dd.bin"}));
    EXPECT_EQ(vm->TotalDuplicatesSize(), 9000U) << "only dd.bin is left checked";
}

TEST_F(SortTest, AnUnknownSortKeyLeavesAnEmptyListAndTheSummary) {
    WriteFixture();
    auto vm = ScanPage({tree_.Path() / "A"});
    const auto summary = vm->TotalDuplicateCount();
    const auto menu = vm->MenuFlyoutItems();
    Run(vm->SortCommand, std::string("bysize"));
    EXPECT_TRUE(vm->FileContentModels()->empty());
    EXPECT_EQ(vm->TotalDuplicateCount(), summary);
    EXPECT_EQ(vm->MenuFlyoutItems(), menu);
    EXPECT_EQ(vm->FolderList()->size(), 1U); // no waiting clear either
    EXPECT_FALSE(vm->IsBusy());
}

TEST_F(SortTest, SortingALoadedListSortsItsOwnSets) {
    WriteFixture();
    auto vm = ScanPage({tree_.Path() / "A"});
    const auto snapshot = vm->CreateDuplicateResultsSnapshot();
    auto page = MakePage(); // the store is emptied: the loaded sets are nowhere else
    page->ApplyDuplicateResultsSnapshot(snapshot);
    ASSERT_TRUE(page->IsLoadedList());
    Run(page->SortCommand, std::string("BySize"));
    EXPECT_EQ(Rows(*page), (std::vector<std::string>{"#1", "cccc.bin", "+dd.bin", "#2", "b.bin", "+aaa.bin"}));
    EXPECT_TRUE(db_->GetFileContentModels().empty());
    EXPECT_FALSE(page->FileContentModels()->At(1)->AccessKey.value_or("").empty());
    EXPECT_TRUE(page->IsLoadedList());
}

// A list longer than the parts its rows are handed over in: every row comes once, in order,
// across the parts' ends and the fill's batches.
TEST_F(SortTest, ASortedListOfManyPartsHasEveryRowOnceInOrder) {
    constexpr std::size_t Sets = 6000, Members = 3; // 24 000 rows
    std::vector<Models::DuplicateResultItem> items;
    for (std::size_t s = 0; s < Sets; ++s) {
        Models::DuplicateResultItem header;
        header.IsDuplicateSetCompleted = true;
        header.DuplicateSetCount = static_cast<std::int32_t>(s + 1);
        items.push_back(header);
        for (std::size_t m = 0; m < Members; ++m)
            items.push_back(ResultFile("/x/f" + std::to_string(s) + "_" + std::to_string(m) + ".bin", 1000 + (s * 37) % Sets));
    }
    Models::DuplicateResultsSnapshot snapshot;
    snapshot.Items = items;
    auto page = MakePage();
    page->ApplyDuplicateResultsSnapshot(snapshot);
    Run(page->SortCommand, std::string("BySize"));
    // By size: the sets in the order of their sizes (each a different one), members as listed.
    std::vector<std::size_t> order(Sets);
    for (std::size_t s = 0; s < Sets; ++s) order[(s * 37) % Sets] = s;
    std::vector<std::string> expected;
    for (std::size_t n = 0; n < Sets; ++n) {
        expected.push_back("#" + std::to_string(n + 1));
        for (std::size_t m = 0; m < Members; ++m)
            expected.push_back(std::string(m > 0 ? "+" : "") + "f" + std::to_string(order[n]) + "_" + std::to_string(m) + ".bin");
    }
    EXPECT_EQ(Rows(*page), expected);
    EXPECT_EQ(page->TotalDuplicatesSize(), CheckedSum(*page));
}

// However the fill's steps fall (every batch its own step, one step for everything, steps
// ending at random, batches of one row, no opening or an opening longer than the list), each
// row is appended once, at the end, in list order, and the sets, checks and summary are the
// list's own: after a scan's arrangement and after a Sort.
TEST_F(SortTest, EveryRowOfAFilledListArrivesOnceInOrderHoweverItsStepsFall) {
    constexpr std::size_t Sets = 300; // of 2-4 members, and a file of each size that matches none
    std::vector<DataModel::Model::FileContentModel> records;
    for (std::size_t set = 0; set < Sets; ++set) {
        for (std::size_t m = 0; m <= 2 + set % 3; ++m) {
            DataModel::Model::FileContentModel r;
            r.Name = "f" + std::to_string(set) + "_" + std::to_string(m) + ".bin";
            r.Path = "/x/d" + std::to_string(set % 7) + "/" + *r.Name;
            r.FileSize = 1000 + (set * 37) % Sets;
            r.Hash = 0x9e3779b97f4a7c15ULL * (set + 1) + (m == 2 + set % 3 ? 1 : 0);
            r.AccessKey = "token";
            r.CreatedDate = "March 05, 2024 - 02:07 PM";
            r.CreatedDateStamp = Platform::DateTimeOffset::Now();
            records.push_back(std::move(r));
        }
    }
    std::uint32_t seed = 12345;
    const auto random = [&seed](std::chrono::steady_clock::time_point) {
        seed = seed * 1664525U + 1013904223U;
        return (seed >> 16) % 3 == 0;
    };
    struct Case {
        const char* name;
        ScanDuplicatesPageVM::FillPacing pacing;
        bool steps; // whether the scan's fill hands the thread back after its opening
    };
    const std::vector<Case> cases = {
        {"one step", {512, 32, 6, [](auto) { return false; }}, false},
        {"a step a batch", {512, 32, 6, [](auto) { return true; }}, true},
        {"random steps, small batches", {7, 50, 1, random}, true},
        {"batches of a row, no opening", {1, 0, 6, random}, true},
        {"all opening", {512, 1'000'000, 4, [](auto) { return true; }}, false},
    };
    std::vector<std::string> scanned, sorted; // the rows of the first case
    for (const auto& c : cases) {
        auto page = MakePage();
        ASSERT_TRUE(db_->AddFiles(records));
        std::size_t stepsEnded = 0;
        auto pacing = c.pacing;
        pacing.StepIsUp = [&stepsEnded, up = c.pacing.StepIsUp](auto start) {
            const bool ended = up(start);
            stepsEnded += ended;
            return ended;
        };
        page->SetFillPacing(pacing);
        // Every insertion into each list the page fills, as (place, count).
        std::vector<std::pair<std::size_t, std::size_t>> inserted;
        std::shared_ptr<Shared::FileRowList> watched;
        Platform::Event<const Platform::CollectionChange&>::Token insertions = 0;
        const auto listToken = page->PropertyChanged.Subscribe([&](Platform::ObservableObject*, const std::string& name) {
            if (name != "FileContentModels" || !page->FileContentModels()) return;
            if (watched) watched->CollectionChanged.Unsubscribe(insertions);
            watched = page->FileContentModels();
            inserted.clear();
            insertions = watched->CollectionChanged.Subscribe([&](const Platform::CollectionChange& change) {
                if (change.Action == Platform::CollectionChange::Kind::Inserted) inserted.emplace_back(change.Index, change.Count);
            });
        });
        const auto check = [&](const std::vector<std::string>& rows, const char* stage) {
            std::size_t appended = 0;
            for (const auto& [place, count] : inserted) {
                EXPECT_EQ(place, appended) << c.name << ", " << stage;
                appended += count;
            }
            EXPECT_EQ(appended, rows.size()) << c.name << ", " << stage;
            ASSERT_FALSE(inserted.empty()) << c.name << ", " << stage;
            const auto firstSet = std::find_if(rows.begin() + 1, rows.end(), [](const auto& r) { return r[0] == '#'; }) - rows.begin();
            EXPECT_EQ(inserted.front().second, static_cast<std::size_t>(firstSet)) << c.name << ", " << stage << ": the first set alone";
            EXPECT_EQ(page->TotalDuplicateCount(), "Found 300 duplicate sets") << c.name << ", " << stage;
            EXPECT_EQ(page->TotalDuplicatesSize(), CheckedSum(*page)) << c.name << ", " << stage;
            EXPECT_FALSE(page->IsBusy()) << c.name << ", " << stage;
        };
        auto arrange = page->ArrangeDuplicates();
        dispatcher_->RunUntilIdle();
        ASSERT_TRUE(arrange.IsCompleted()) << c.name;
        const auto rows = Rows(*page);
        if (scanned.empty()) scanned = rows;
        EXPECT_EQ(rows, scanned) << c.name;
        check(rows, "scan");
        EXPECT_EQ(stepsEnded > 0, c.steps) << c.name;

        Run(page->SortCommand, std::string("BySize"));
        page->PropertyChanged.Unsubscribe(listToken);
        if (watched) watched->CollectionChanged.Unsubscribe(insertions);
        const auto sortedRows = Rows(*page);
        if (sorted.empty()) sorted = sortedRows;
        EXPECT_EQ(sortedRows, sorted) << c.name;
        check(sortedRows, "sort");
    }
    // Every set, each with its checks: a header, its first file unchecked, the others checked.
    ASSERT_EQ(scanned.size(), Sets + 3 * Sets);
    std::set<std::string> names;
    for (std::size_t i = 0; i < scanned.size(); ++i) {
        if (scanned[i][0] == '#') continue;
        const bool first = scanned[i - 1][0] == '#';
        EXPECT_EQ(scanned[i][0] == '+', !first) << scanned[i];
        names.insert(scanned[i].substr(scanned[i][0] == '+' ? 1 : 0));
    }
    EXPECT_EQ(names.size(), 3 * Sets);
    EXPECT_EQ(sorted.front(), "#1");
}

// A content scan stores same-size files that matched nothing, each under its own key. When
// the stored criterion changes after the list was made (another process wrote it), a sort
// must still form the list's own sets: another criterion would put those files in a set,
// checked for deletion.
TEST_F(DuplicatePageTest, ASortKeepsTheCriterionItsListWasMadeWith) {
    tree_.Write("A/p1.bin", Bytes(10000, 'p'));
    tree_.Write("A/p2.bin", Bytes(10000, 'p'));
    tree_.Write("A/u1.bin", Bytes(12000, 'u'));
    tree_.Write("A/u2.bin", Bytes(12000, 'v'));
    Settings([](SettingsModel& s) { s.ScanAlgorithmType = SettingsModel::ScanAlgorithm::SameContent; });
    auto vm = ScanPage({tree_.Path() / "A"});
    ASSERT_EQ(StoredPaths().size(), 4U); // the two unique files are stored too
    ASSERT_EQ(Rows(*vm), (std::vector<std::string>{"#1", "p1.bin", "+p2.bin"}));
    const std::vector<std::pair<std::string, std::vector<std::string>>> sorts = {
        {"BySize", {"#1", "p1.bin", "+p2.bin"}}, {"ByNameDesc", {"#1", "p2.bin", "+p1.bin"}}};
    for (auto changed : {SettingsModel::ScanAlgorithm::SameSize, SettingsModel::ScanAlgorithm::SameName,
                         SettingsModel::ScanAlgorithm::SameNameSize}) {
        Settings([&](SettingsModel& s) { s.ScanAlgorithmType = changed; });
        for (const auto& [key, rows] : sorts) {
            Run(vm->SortCommand, key);
            EXPECT_EQ(Rows(*vm), rows) << static_cast<int>(changed) << " " << key;
            EXPECT_EQ(vm->TotalDuplicateCount(), Shared::Utility::DuplicateSetsFoundText(1));
        }
    }
    EXPECT_TRUE(unhandled_.empty());
}

TEST_F(DuplicatePageTest, ALoadedListSortsByTheDatesItShows) {
    auto dated = [](const std::string& path, const std::string& created) {
        auto item = ResultFile(path, 5);
        item.CreatedDate = created;
        return item;
    };
    Models::DuplicateResultsSnapshot snapshot;
    snapshot.Items = {SetHeader(1), dated("/t/a", "March 05, 2024 - 12:30 PM"), dated("/t/b", "March 05, 2024 - 12:10 AM"),
                      SetHeader(2), dated("/t/c", "December 31, 2023 - 11:59 PM"), dated("/t/d", "not a date")};
    auto vm = MakePage();
    vm->ApplyDuplicateResultsSnapshot(snapshot);
    Run(vm->SortCommand, std::string("ByCreatedDateNewFirst"));
    // 12:30 PM is after noon and 12:10 AM after midnight; a text that is no date sorts oldest.
    EXPECT_EQ(Rows(*vm), (std::vector<std::string>{"#1", "a", "+b", "#2", "c", "+d"}));
    Run(vm->SortCommand, std::string("ByCreatedDateOldFirst"));
    EXPECT_EQ(Rows(*vm), (std::vector<std::string>{"#1", "d", "+c", "#2", "b", "+a"}));
}

} // namespace
} // namespace Velmora::Tests
