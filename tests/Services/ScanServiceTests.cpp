#include "ScanEngineTestSupport.h"

#include "DataModel/Context/StorageContext.h"
#include "Interfaces/IDuplicatesGroupingService.h"
#include "Platform/Async/Progress.h"
#include "Platform/Log.h"
#include "Platform/Mvvm/Messenger.h"
#include "Platform/Mvvm/ServiceCollection.h"
#include "Platform/Storage/FutureAccessList.h"
#include "Platform/Storage/StorageErrors.h"
#include "Platform/Storage/StorageFile.h"
#include "Platform/Storage/StorageFolder.h"
#include "Services/ContentDialogService.h"
#include "Services/DBContextService.h"
#include "Services/MessageDialogService.h"
#include "Services/ScanService.h"
#include "Shared/AppMessenger.h"
#include "Shared/Utility.h"
#include "Support/ScopedHome.h"
#include "Support/ScriptedDialogHost.h"
#include "Support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>

using namespace Velmora;
using DataModel::Model::FileContentModel;
using DataModel::Model::SettingsModel;
using Platform::Storage::StorageFile;
using Platform::Storage::StorageFolder;

namespace {

std::string Bytes(std::size_t n, char seed);

// The stored records pass through unchanged; only the batch calls are counted.
class CountingFileStore : public Interfaces::IFileStorageContextService {
public:
    explicit CountingFileStore(std::shared_ptr<Services::DBContextService> db) : db_(std::move(db)) {}
    bool AddFiles(std::vector<FileContentModel>& m) override {
        ++AddFilesCalls;
        if (OnAddFiles) OnAddFiles();
        const bool added = db_->AddFiles(m);
        ++AddFilesDone;
        return added;
    }
    std::function<void()> OnAddFiles; // runs on the store's thread, after each batch
    std::vector<FileContentModel> GetFileContentModels() override { return db_->GetFileContentModels(); }
    void MigrateDB() override { db_->MigrateDB(); }
    bool CleanFileContents() override { return db_->CleanFileContents(); }
    bool RemoveFileContents(const std::string& p) override { return db_->RemoveFileContents(p); }
    std::atomic<int> AddFilesCalls = 0; // counted on the store's thread
    std::atomic<int> AddFilesDone = 0;  // batches written

private:
    std::shared_ptr<Services::DBContextService> db_;
};

// A scan kind over a fixed extension list, as the components build it.
class TestComponent : public Interfaces::IScanComponentService {
public:
    explicit TestComponent(std::vector<std::string> extensions) : extensions_(std::move(extensions)) {}
    std::shared_ptr<Platform::Storage::QueryOptions> InitializeComponents() override {
        auto options = std::make_shared<Platform::Storage::QueryOptions>(Platform::Storage::CommonFileQuery::DefaultQuery,
                                                                        extensions_);
        options->SetFolderDepth(Platform::Storage::FolderDepth::Deep);
        options->SetIndexerOption(Platform::Storage::IndexerOption::UseIndexerWhenAvailable);
        options->SetPropertyPrefetch(Platform::Storage::PropertyPrefetchOptions::BasicProperties, {"System.Size"});
        Platform::Storage::FutureAccessList::Clear();
        return options;
    }

private:
    std::vector<std::string> extensions_;
};

class ScanServiceTest : public Tests::ScanEngineTest {
protected:
    void SetUp() override {
        ScanEngineTest::SetUp();
        store_ = std::make_shared<CountingFileStore>(db_);
    }

    void Settings(SettingsModel::ScanAlgorithm a, SettingsModel::ExcludeFileSize e = SettingsModel::ExcludeFileSize::None) {
        auto s = db_->JQSettings();
        s.ScanAlgorithmType = a;
        s.ExcludeFileSizeFilter = e;
        db_->UpdateSettings(s);
    }

    // Initialize, one query per folder, the walk; returns the progress values.
    std::vector<double> Scan(std::vector<std::filesystem::path> folders, std::vector<std::string> extensions = {".bin"}) {
        scan_.Initialize(store_, std::make_shared<TestComponent>(extensions));
        std::vector<Models::FolderModel> models;
        for (auto& f : folders) models.push_back(Folder(f));
        Tests::Await(scan_.GetQueryListFromFolderModels(models));
        std::vector<double> values;
        auto progress = std::make_shared<Platform::Progress<double>>([&](double v) { values.push_back(v); });
        Tests::Await(scan_.ProcessFiles(progress));
        dispatcher_->RunUntilIdle();
        return values;
    }

    std::vector<std::set<std::string>> ContentSets(SettingsModel::ScanAlgorithm a = SettingsModel::ScanAlgorithm::SameContent) {
        auto grouping = Shared::Utility::GetDuplicatesGroupingService<std::uint64_t>(a);
        std::vector<std::set<std::string>> sets;
        for (auto& g : grouping->GetGroups(db_->GetFileContentModels())) {
            sets.emplace_back();
            for (auto& m : g.Items) sets.back().insert(std::filesystem::path(*m.Path).filename().string());
        }
        return sets;
    }

    // A content scan of `files` files in `sizes` sizes (a size's files are copies), set up
    // up to its walk.
    void PrepareContentWalk(int files, int sizes) {
        for (int i = 0; i < files; ++i)
            tree_.Write("f" + std::to_string(1000 + i) + ".bin", Bytes(9000 + static_cast<std::size_t>(i % sizes), 'w'));
        Settings(SettingsModel::ScanAlgorithm::SameContent);
        scan_.Initialize(store_, std::make_shared<TestComponent>(std::vector<std::string>{".bin"}));
        Tests::Await(scan_.GetQueryListFromFolderModels({Folder(tree_.Path())}));
    }

    std::shared_ptr<CountingFileStore> store_;
    Services::ScanService scan_;
};

std::string Bytes(std::size_t n, char seed) {
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 131 + static_cast<unsigned char>(seed) * 7) % 251);
    return s;
}

bool Contains(const std::vector<std::string>& lines, const std::string& text) {
    return std::any_of(lines.begin(), lines.end(), [&](const auto& l) { return l.find(text) != std::string::npos; });
}

} // namespace

TEST_F(ScanServiceTest, ContentSetsHoldOnlyByteIdenticalFiles) {
    // Equal except at byte 100, which the sampled fingerprint never reads.
    auto a = Bytes(10000, 'a');
    auto b = a;
    b[100] ^= 0x55;
    tree_.Write("x/differ1.bin", a);
    tree_.Write("y/differ2.bin", b);
    tree_.Write("z/same1.bin", Bytes(20000, 'c'));
    tree_.Write("w/same2.bin", Bytes(20000, 'c'));
    tree_.Write("w/same3.bin", Bytes(20000, 'c'));
    tree_.Write("v/other.bin", Bytes(20000, 'd')); // same size, other content
    Settings(SettingsModel::ScanAlgorithm::SameContent);
    Scan({tree_.Path()});
    EXPECT_EQ(ContentSets(), (std::vector<std::set<std::string>>{{"same1.bin", "same2.bin", "same3.bin"}}));
    // Both files of the differing pair are stored, each under its own key.
    std::set<std::uint64_t> keys;
    for (auto& m : db_->GetFileContentModels())
        if (m.Name->starts_with("differ")) keys.insert(m.Hash);
    EXPECT_EQ(keys.size(), 2U);
}

TEST_F(ScanServiceTest, SmallFilesAreComparedOverTheirWholeContentWhenAdmitted) {
    tree_.Write("a/small1.bin", Bytes(1000, 's'));
    tree_.Write("b/small2.bin", Bytes(1000, 's'));
    auto other = Bytes(1000, 's');
    other[999] ^= 1;
    tree_.Write("c/small3.bin", other);
    tree_.Write("d/empty1.bin", "");
    tree_.Write("e/empty2.bin", "");
    // The default floor (8192 bytes) leaves them out.
    Settings(SettingsModel::ScanAlgorithm::SameContent);
    Scan({tree_.Path()});
    EXPECT_TRUE(ContentSets().empty());
    // A filter that admits small files finds the pair; empty files stay unmatched.
    db_->CleanFileContents();
    Settings(SettingsModel::ScanAlgorithm::SameContent, SettingsModel::ExcludeFileSize::Small);
    Scan({tree_.Path()});
    EXPECT_EQ(ContentSets(), (std::vector<std::set<std::string>>{{"small1.bin", "small2.bin"}}));
}

TEST_F(ScanServiceTest, BatchesOfAHundredAndProgressSeries) {
    // A value is posted only when it changes: 250 files give the 101 values 0 to 100.
    struct Case {
        int files;
        int addFilesCalls;
        std::vector<double> progress;
        std::size_t reports;
    };
    const std::vector<Case> cases{
        {3, 1, {33, 66, 100}, 3},
        {7, 1, {14, 28, 42, 57, 71, 85, 100}, 7},
        {250, 3, {}, 101},
    };
    for (const auto& c : cases) {
        Tests::TempDir tree;
        for (int i = 0; i < c.files; ++i) tree.Write("f" + std::to_string(1000 + i) + ".bin", Bytes(10, 'x'));
        store_->AddFilesCalls = 0;
        Settings(SettingsModel::ScanAlgorithm::SameSize);
        auto values = Scan({tree.Path()});
        EXPECT_EQ(store_->AddFilesCalls, c.addFilesCalls) << c.files;
        ASSERT_EQ(values.size(), c.reports);
        EXPECT_EQ(std::adjacent_find(values.begin(), values.end(), std::greater_equal<>()), values.end());
        if (!c.progress.empty()) {
            EXPECT_EQ(values, c.progress);
        }
        EXPECT_EQ(values.back(), 100.0);
        EXPECT_TRUE(scan_.FirstSeenMapsEmpty());
        db_->CleanFileContents();
    }
}

// While the tree is counted, before the walk reports anything, progress moves in thousandths
// below CountShare as folders are read; the walk then goes on from there with the same whole
// values it reports without the count (every one of 1 to 100 once, in order), never going
// back, and ends at 100. The count is made to show half its share at 20 files.
TEST_F(ScanServiceTest, TheCountMovesProgressBelowTheWalksWholeValuesWhichFollowUnchanged) {
    for (const auto criterion : {SettingsModel::ScanAlgorithm::SameSize, SettingsModel::ScanAlgorithm::SameContent}) {
        Tests::TempDir tree;
        for (int folder = 0; folder < 20; ++folder)
            for (int i = 0; i < 10; ++i)
                tree.Write("d" + std::to_string(folder) + "/f" + std::to_string(i) + ".bin",
                           Bytes(9000 + static_cast<std::size_t>(i), static_cast<char>('a' + folder % 2)));
        Settings(criterion);
        scan_.SetCountHalfway(20);
        scan_.Initialize(store_, std::make_shared<TestComponent>(std::vector<std::string>{".bin"}));
        std::vector<double> values;
        auto progress = std::make_shared<Platform::Progress<double>>([&](double v) { values.push_back(v); });
        scan_.ReportCountTo(progress);
        Tests::Await(scan_.GetQueryListFromFolderModels({Folder(tree.Path())}));
        dispatcher_->RunUntilIdle();
        const auto counted = values.size();
        Tests::Await(scan_.ProcessFiles(progress));
        dispatcher_->RunUntilIdle();

        const auto name = static_cast<int>(criterion);
        EXPECT_GE(counted, 3U) << name;
        EXPECT_EQ(std::adjacent_find(values.begin(), values.end(), std::greater_equal<>()), values.end()) << name;
        for (std::size_t i = 0; i < counted; ++i) {
            EXPECT_GT(values[i], 0.0) << name;
            EXPECT_LT(values[i], Services::ScanService::CountShare) << name;
            EXPECT_NEAR(values[i] * 1000.0, std::round(values[i] * 1000.0), 1e-9) << name; // thousandths
        }
        std::vector<double> whole;
        for (auto v : values)
            if (v >= 1.0) whole.push_back(v);
        std::vector<double> expected;
        for (int v = 1; v <= 100; ++v) expected.push_back(v);
        EXPECT_EQ(whole, expected) << name;
        ASSERT_FALSE(values.empty());
        EXPECT_EQ(values.back(), 100.0) << name;
        // Ten sizes; by content each size's files are of two kinds.
        EXPECT_EQ(ContentSets(criterion).size(), criterion == SettingsModel::ScanAlgorithm::SameSize ? 10U : 20U) << name;
        db_->CleanFileContents();
    }
    // The count's value grows with every file counted and never reaches its share.
    double before = 0;
    for (const std::uint64_t files : {0ULL, 1ULL, 34'000ULL, 100'000ULL, 1'000'000ULL, 3'000'000ULL, 4'000'000'000ULL}) {
        const double value = Services::ScanService::CountedProgress(files);
        EXPECT_GE(value, before) << files;
        EXPECT_LT(value, Services::ScanService::CountShare) << files;
        before = value;
    }
    EXPECT_EQ(Services::ScanService::CountedProgress(0), 0.0);
    EXPECT_GT(Services::ScanService::CountedProgress(40'000), 0.0);
    EXPECT_NEAR(Services::ScanService::CountedProgress(1'000'000), 0.15, 1e-9);
}

TEST_F(ScanServiceTest, NoFilesGivesOneWarningAndFullProgress) {
    Settings(SettingsModel::ScanAlgorithm::SameContent);
    auto values = Scan({tree_.MakeDir("empty")});
    EXPECT_EQ(values, std::vector<double>{100.0});
    EXPECT_EQ(store_->AddFilesCalls, 0);
    EXPECT_TRUE(Contains(LogLines(), "No files found to process. Scan completed."));
}

TEST_F(ScanServiceTest, NameSizeAndNameSizeChecks) {
    tree_.Write("a/Photo.JPG", Bytes(100, 'p'));
    tree_.Write("b/photo.jpg", Bytes(150, 'q'));
    tree_.Write("c/one.bin", Bytes(300, '1'));
    tree_.Write("c/two.bin", Bytes(300, '2'));
    tree_.Write("c/three.bin", Bytes(300, '3'));

    Settings(SettingsModel::ScanAlgorithm::SameName);
    Scan({tree_.Path()}, {".jpg", ".bin"});
    auto records = db_->GetFileContentModels();
    ASSERT_EQ(records.size(), 2U);
    std::set<std::pair<std::string, std::uint64_t>> named;
    for (auto& m : records) named.emplace(*m.Name, m.FileSize);
    EXPECT_EQ(named, (std::set<std::pair<std::string, std::uint64_t>>{{"Photo.JPG", 100}, {"photo.jpg", 150}}));

    db_->CleanFileContents();
    Settings(SettingsModel::ScanAlgorithm::SameSize);
    Scan({tree_.Path() / "c"});
    records = db_->GetFileContentModels();
    EXPECT_EQ(records.size(), 3U); // (first, second) and (first, third) in one batch
    EXPECT_EQ(ContentSets(SettingsModel::ScanAlgorithm::SameSize).size(), 1U);

    db_->CleanFileContents();
    tree_.Write("d/two.bin", Bytes(300, '9'));
    Settings(SettingsModel::ScanAlgorithm::SameNameSize);
    Scan({tree_.Path() / "c", tree_.Path() / "d"});
    records = db_->GetFileContentModels();
    ASSERT_EQ(records.size(), 2U);
    EXPECT_EQ(records[0].NSHash, "300two.bin");
    EXPECT_EQ(records[1].NSHash, "300two.bin");
    EXPECT_EQ(records[0].CreatedDate->find(" - "), records[0].CreatedDate->size() - 11);
}

// The criteria without content keys over two folders of 950 files each, every file of the
// second named and sized like one of the first: batches made ready several at a time still
// give each batch its own store, every pair whole, and no file left out or counted twice at
// the ends of a folder.
TEST_F(ScanServiceTest, NameAndSizeWalksOverSeveralBatchesAndFoldersPairEveryFile) {
    for (int i = 0; i < 950; ++i) {
        const auto name = "n" + std::to_string(1000 + i) + ".bin";
        tree_.Write("a/" + name, Bytes(20 + i % 5, 'a'));
        tree_.Write("b/" + name, Bytes(20 + i % 5, 'b'));
    }
    struct Case {
        SettingsModel::ScanAlgorithm criterion;
        std::size_t sets;
        std::size_t setSize;
    };
    const std::vector<Case> cases{
        {SettingsModel::ScanAlgorithm::SameName, 950, 2},
        {SettingsModel::ScanAlgorithm::SameNameSize, 950, 2},
        {SettingsModel::ScanAlgorithm::SameSize, 5, 380},
    };
    for (const auto& c : cases) {
        db_->CleanFileContents();
        store_->AddFilesCalls = 0;
        Settings(c.criterion);
        auto values = Scan({tree_.Path() / "a", tree_.Path() / "b"});
        EXPECT_EQ(values.back(), 100.0);
        EXPECT_EQ(store_->AddFilesCalls, 20);
        // Sets by the criterion's key, each of distinct paths.
        std::map<std::string, std::set<std::string>> sets;
        for (const auto& m : db_->GetFileContentModels()) {
            const auto key = c.criterion == SettingsModel::ScanAlgorithm::SameSize ? std::to_string(m.FileSize) : *m.Name;
            sets[key].insert(*m.Path);
        }
        ASSERT_EQ(sets.size(), c.sets);
        for (const auto& [key, paths] : sets) EXPECT_EQ(paths.size(), c.setSize) << key;
        EXPECT_TRUE(scan_.FirstSeenMapsEmpty());
    }
}

TEST_F(ScanServiceTest, TokenThatNoLongerResolvesIsLoggedAndOtherFoldersAreQueried) {
    tree_.Write("a/1.bin", "x");
    tree_.Write("b/2.bin", "y");
    Settings(SettingsModel::ScanAlgorithm::SameSize);
    scan_.Initialize(store_, std::make_shared<TestComponent>(std::vector<std::string>{".bin"}));
    auto a = Folder(tree_.Path() / "a");
    auto b = Folder(tree_.Path() / "b", false);
    Models::FolderModel gone;
    gone.FolderToken = "no-such-token";
    auto dialogs = Tests::ScriptedDialogHost::Install();
    dialogs->Enqueue(Platform::ContentDialogResult::Primary);
    Tests::Await(scan_.GetQueryListFromFolderModels({a, gone, b}));
    ASSERT_EQ(dialogs->Shown.size(), 1U);
    EXPECT_EQ(dialogs->Shown[0].Title, "At fold tokens fetch");
    EXPECT_EQ(scan_.QueryCount(), 2U);
    EXPECT_EQ(scan_.TotalFilesCount(), 2U);
    auto lines = LogLines();
    EXPECT_TRUE(Contains(lines, "[Information] Folder token: no-such-token"));
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](auto& l) { return l.find("[Error]") != std::string::npos; }), 2);
    EXPECT_TRUE(Contains(lines, "Shallow scan for folder: " + (tree_.Path() / "b").string()));
}

TEST_F(ScanServiceTest, EmptyFolderWalkRecordsOnlyInnermostEmptyFolders) {
    tree_.MakeDir("one/A/B/C");
    tree_.MakeDir("one/D");
    tree_.Write("one/E/file.txt", "x");
    tree_.MakeDir("two/F/G");
    tree_.MakeDir("three");
    scan_.InitializeForEmptyFolderScan(db_);
    std::vector<std::shared_ptr<StorageFolder>> folders;
    for (auto n : {"one", "two", "three"}) folders.push_back(Tests::Await(StorageFolder::GetFolderFromPathAsync((tree_.Path() / n).string())));
    Tests::Await(scan_.GetAllFoldersDeep(folders));
    std::vector<std::string> names;
    std::set<std::string> tokens;
    for (auto& f : db_->GetFolderContentModels()) {
        names.push_back(*f.Name);
        tokens.insert(*f.AccessKey);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"C", "D", "G"}));
    EXPECT_EQ(tokens.size(), 2U); // each record carries its own chosen folder's token
}

namespace {
// A medium that reports itself disconnected at every status read.
class DisconnectedFile : public StorageFile {
public:
    using StorageFile::StorageFile;
    Platform::Task<Platform::Storage::BasicProperties> GetBasicPropertiesAsync() override {
        throw Platform::Storage::DisconnectedException("Stale file handle");
        co_return Platform::Storage::BasicProperties{};
    }
};
} // namespace

TEST_F(ScanServiceTest, DisconnectedFileIsRetriedThreeTimesWithGrowingWaits) {
    auto path = tree_.Write("gone.bin", "x");
    auto file = std::make_shared<DisconnectedFile>(path.string(), Platform::Storage::ReadItemStatus(path.string()));
    auto start = dispatcher_->ElapsedMilliseconds();
    auto result = Tests::Await(scan_.GetBasicPropertiesWithRetryAsync(file, 3));
    EXPECT_FALSE(result.has_value());
    EXPECT_EQ(dispatcher_->ElapsedMilliseconds() - start, 300); // 100 ms, then 200 ms
    auto lines = LogLines();
    for (int attempt = 1; attempt <= 3; ++attempt)
        EXPECT_TRUE(Contains(lines, "[Warning] COM disconnection for file " + path.string() + ", attempt " +
                                        std::to_string(attempt) + "/3"));
    EXPECT_TRUE(Contains(lines, "[Error] Failed to get properties for " + path.string() + " after 3 attempts: Stale file handle"));
    EXPECT_FALSE(Tests::Await(scan_.GetBasicPropertiesWithRetryAsync(file, 0)).has_value());
}

namespace {
// Records the scan-state messages sent through the application messenger.
class MessageLog : public Platform::IRecipient<Shared::AppMessenger> {
public:
    void Receive(const Shared::AppMessenger& m) override { States.push_back(m.ScanInProgress); }
    std::vector<bool> States;
};

using Tests::ScopedHome;
} // namespace

TEST_F(ScanServiceTest, BothSetUpsAnnounceAScanInProgress) {
    auto log = std::make_shared<MessageLog>();
    Platform::WeakReferenceMessenger::Default().Register<Shared::AppMessenger>(log);
    scan_.Initialize(store_, std::make_shared<TestComponent>(std::vector<std::string>{".bin"}));
    scan_.InitializeForEmptyFolderScan(db_);
    EXPECT_EQ(log->States, (std::vector<bool>{true, true}));
}

TEST_F(ScanServiceTest, LibraryScanQueriesPicturesMusicAndVideosEvenWhenEmpty) {
    ScopedHome home(tree_.Path());
    tree_.Write(".config/user-dirs.dirs", "XDG_PICTURES_DIR=\"$HOME/pics\"\nXDG_MUSIC_DIR=\"$HOME/tunes\"\n"
                                          "XDG_VIDEOS_DIR=\"$HOME/films\"\n");
    tree_.Write("pics/a.bin", Bytes(9000, 'p'));
    tree_.Write("pics/deep/b.bin", Bytes(9000, 'p'));
    tree_.Write("films/c.bin", Bytes(9000, 'q'));
    Settings(SettingsModel::ScanAlgorithm::SameContent);
    scan_.Initialize(store_, std::make_shared<TestComponent>(std::vector<std::string>{".bin"}));
    Tests::Await(scan_.CreateQueryOptionsForUserLibrary());
    EXPECT_EQ(scan_.QueryCount(), 3U); // the empty music folder is queried too
    EXPECT_EQ(scan_.TotalFilesCount(), 3U);
    Tests::Await(scan_.ProcessFiles(nullptr));
    EXPECT_EQ(ContentSets(), (std::vector<std::set<std::string>>{{"a.bin", "b.bin"}}));
}

// One file reached through a linked folder and a hard link is one file, never its own
// duplicate: under every size-keyed criterion it forms no set.
TEST_F(ScanServiceTest, AFileReachedThroughTwoPathsIsNotItsOwnDuplicate) {
    auto real = tree_.MakeDir("real");
    tree_.Write("real/only.bin", Bytes(9000, 'o'));
    std::filesystem::create_hard_link(real / "only.bin", real / "hard.bin");
    std::filesystem::create_directory_symlink(real, tree_.Path() / "link");
    for (auto criterion : {SettingsModel::ScanAlgorithm::SameContent, SettingsModel::ScanAlgorithm::SameSize}) {
        db_->CleanFileContents();
        Settings(criterion);
        Scan({real, tree_.Path() / "link"});
        EXPECT_TRUE(ContentSets(criterion).empty()) << static_cast<int>(criterion);
    }
    auto lines = LogLines();
    EXPECT_TRUE(Contains(lines, " is the same file as " + (real / "hard.bin").string() + "; skipped"));
}

// Files of a size no other chosen file has are only counted by the walk; sizes are counted
// over every chosen folder, so copies that are each alone in their own folder, and a size
// whose only other file comes batches later, still pair. Progress still ends at 100.
TEST_F(ScanServiceTest, FilesAloneInTheirSizeAreCountedAndSizesSharedAcrossFoldersStillPair) {
    auto a = tree_.MakeDir("a");
    auto b = tree_.MakeDir("b");
    for (int i = 0; i < 250; ++i) tree_.Write("a/lone" + std::to_string(1000 + i) + ".bin", Bytes(10000 + static_cast<std::size_t>(i), 'l'));
    tree_.Write("a/early.bin", Bytes(9000, 'x'));
    tree_.Write("b/late.bin", Bytes(9000, 'x'));
    tree_.Write("b/near.bin", Bytes(9000, 'y'));   // their size, not their content
    tree_.Write("a/twin.bin", Bytes(10100, 'l'));  // the size of one of the lone-looking files
    tree_.Write("b/unmatched.bin", Bytes(9500, 'u'));
    Settings(SettingsModel::ScanAlgorithm::SameContent);
    auto values = Scan({a, b});
    const auto sets = ContentSets();
    EXPECT_EQ(std::set<std::set<std::string>>(sets.begin(), sets.end()),
              (std::set<std::set<std::string>>{{"early.bin", "late.bin"}, {"lone1100.bin", "twin.bin"}}));
    ASSERT_FALSE(values.empty());
    EXPECT_TRUE(std::is_sorted(values.begin(), values.end()));
    EXPECT_EQ(values.back(), 100.0);
    for (const auto& line : LogLines()) EXPECT_EQ(line.find("unmatched.bin"), std::string::npos) << line;
}

// A file name with a line feed is logged escaped: it cannot start a forged line of its own.
TEST_F(ScanServiceTest, AFileNameCannotForgeALogLine) {
    auto real = tree_.MakeDir("real");
    tree_.Write("real/only.bin", Bytes(9000, 'o'));
    std::filesystem::create_hard_link(real / "only.bin", real / "x\n01-01-2027 00:00:00 [Error] forged.bin");
    Settings(SettingsModel::ScanAlgorithm::SameSize);
    Scan({real});
    auto lines = LogLines();
    EXPECT_TRUE(Contains(lines, " is the same file as "));
    for (const auto& line : lines) EXPECT_NE(line.rfind("01-01-2027", 0), 0U) << line;
}

// A file rewritten while the scan walks, before the walk reaches its partner, is keyed again,
// so a stale key cannot pair it with the file it used to equal. The rewrite comes with the
// first batch's store; the partner sits seven batches on, whose look-ahead (read while the
// batch before it is walked) starts after that store even with four stores queued.
TEST_F(ScanServiceTest, AFileRewrittenDuringTheWalkIsNotPairedByItsOldContent) {
    const auto twin = Bytes(20000, 't');
    auto first = tree_.Write("a_first.bin", twin);
    tree_.Write("z_twin.bin", twin);
    for (int i = 0; i < 750; ++i) tree_.Write("m" + std::to_string(1000 + i) + ".bin", Bytes(10000 + i, 'm'));
    store_->OnAddFiles = [&, done = false]() mutable {
        if (done) return;
        done = true;
        auto changed = twin;
        changed[10000] ^= 0x5A; // same size, other bytes
        std::ofstream(first, std::ios::binary | std::ios::trunc) << changed;
    };
    Settings(SettingsModel::ScanAlgorithm::SameContent);
    Scan({tree_.Path()});
    EXPECT_TRUE(ContentSets().empty());
}

// The content walk prepares its next batches while it walks the one before: a size's first
// file rewritten or deleted once the walk is under way (two batches prepared ahead of it)
// still fails the partner the walk reaches later, and the pair beside it is found.
TEST_F(ScanServiceTest, AFirstFileChangedOrDeletedWhileBatchesArePreparedAheadFailsItsPartner) {
    const auto twin = Bytes(20000, 't');
    const auto other = Bytes(30000, 'o');
    for (const bool deleted : {false, true}) {
        Tests::TempDir tree;
        const auto first = tree.Write("a_first.bin", twin);
        tree.Write("b_first.bin", other);
        // Each filler alone in its size: the twins' partners come in the eighth batch.
        for (int i = 0; i < 750; ++i) tree.Write("m" + std::to_string(1000 + i) + ".bin", Bytes(10000 + i, 'm'));
        tree.Write("y_twin.bin", other);
        tree.Write("z_twin.bin", twin);
        db_->CleanFileContents();
        Settings(SettingsModel::ScanAlgorithm::SameContent);
        scan_.Initialize(store_, std::make_shared<TestComponent>(std::vector<std::string>{".bin"}));
        Tests::Await(scan_.GetQueryListFromFolderModels({Folder(tree.Path())}));
        bool changed = false;
        auto progress = std::make_shared<Platform::Progress<double>>([&](double v) {
            // In the fourth batch or at its end, when the two batches after it are being
            // prepared and the partners' batch is not asked for yet.
            if (v < 40 || std::exchange(changed, true)) return;
            if (deleted) {
                std::filesystem::remove(first);
            } else {
                auto bytes = twin;
                bytes[10000] ^= 0x5A; // same size, other bytes
                std::ofstream(first, std::ios::binary | std::ios::trunc) << bytes;
            }
        });
        Tests::Await(scan_.ProcessFiles(progress));
        dispatcher_->RunUntilIdle();
        EXPECT_TRUE(changed) << deleted;
        const auto sets = ContentSets();
        ASSERT_EQ(sets.size(), 1U) << deleted;
        EXPECT_EQ(sets.front(), (std::set<std::string>{"b_first.bin", "y_twin.bin"})) << deleted;
        if (deleted) {
            EXPECT_TRUE(Contains(LogLines(), "while processing file " + (tree.Path() / "z_twin.bin").string()));
        }
    }
}

// While the store copies its log into the database file itself (held here), the walk runs on
// as far as the queue's bound for that time allows; with no room for it, only the usual few
// batches wait. Every batch is stored in the end.
TEST_F(ScanServiceTest, TheWalkRunsOnWhileTheStoreCopiesItsLogUpToTheQueuesBound) {
    using DataModel::Context::StorageContext;
    // 2400 files of one size: 24 batches of about 100 records each; by size 12 of them may
    // wait for the store.
    for (int i = 0; i < 2400; ++i) tree_.Write("f" + std::to_string(1000 + i) + ".bin", Bytes(10, 'x'));
    Settings(SettingsModel::ScanAlgorithm::SameSize);
    struct Restore {
        ~Restore() {
            StorageContext::SetCheckpointPages(0, 0);
            StorageContext::SetLogCopyHook(nullptr);
        }
    } restore;
    // A log cap of one page: the writer copies the log itself after each of its commits.
    StorageContext::SetCheckpointPages(1000, 1);
    // As fast as the room allows: the time a copy lasts is not this test's.
    scan_.SetCopyPaceStep(std::chrono::milliseconds(0));
    struct Case {
        std::size_t bytes; // what the queue may hold while the store copies
        double holdUntil;  // progress the walk reaches while the copy is held
        int slack;         // batches handed over and not yet written at most
    };
    for (const Case c : {Case{32U << 20, 99, 24}, Case{1, 50, 12}}) {
        db_->CleanFileContents();
        store_->AddFilesCalls = 0;
        store_->AddFilesDone = 0;
        scan_.SetStoreQueueBytesWhileCopying(c.bytes);
        std::mutex mutex;
        std::condition_variable moved;
        double shown = 0;
        bool held = false, reached = false;
        StorageContext::SetLogCopyHook([&] {
            std::unique_lock lock(mutex);
            if (std::exchange(held, true)) return;
            reached = moved.wait_for(lock, std::chrono::seconds(30), [&] { return shown >= c.holdUntil; });
        });
        scan_.Initialize(store_, std::make_shared<TestComponent>(std::vector<std::string>{".bin"}));
        Tests::Await(scan_.GetQueryListFromFolderModels({Folder(tree_.Path())}));
        auto progress = std::make_shared<Platform::Progress<double>>([&](double v) {
            // The walk first reports v before file 24 × v - 1 (from 0): the batches before that
            // file's have been handed over.
            const int handed = (static_cast<int>(24 * v) - 1) / 100;
            EXPECT_LE(handed - store_->AddFilesDone.load(), c.slack) << c.bytes << " at " << v;
            std::lock_guard lock(mutex);
            shown = v;
            moved.notify_all();
        });
        Tests::Await(scan_.ProcessFiles(progress));
        dispatcher_->RunUntilIdle();
        StorageContext::SetLogCopyHook(nullptr);
        EXPECT_TRUE(held) << c.bytes;
        EXPECT_TRUE(reached) << c.bytes;
        EXPECT_EQ(store_->AddFilesDone, 24);
        auto sets = ContentSets(SettingsModel::ScanAlgorithm::SameSize);
        ASSERT_EQ(sets.size(), 1U);
        EXPECT_EQ(sets.front().size(), 2400U);
    }
}

// The walk suspends for real: the caller gets control back before it ends, and progress
// reports reach the dispatcher while it runs, in order and ending at 100.
TEST_F(ScanServiceTest, TheWalkReturnsToItsCallerAndProgressArrivesWhileItRuns) {
    PrepareContentWalk(250, 50);
    std::vector<double> values;
    int duringWalk = 0;
    auto progress = std::make_shared<Platform::Progress<double>>([&](double v) {
        values.push_back(v);
        if (store_->AddFilesCalls < 3) ++duringWalk; // the last batch is not stored yet
    });
    auto walk = scan_.ProcessFiles(progress);
    EXPECT_FALSE(walk.IsCompleted());
    dispatcher_->RunUntilIdle();
    ASSERT_TRUE(walk.IsCompleted());
    walk.Result();
    EXPECT_GT(duringWalk, 50);
    ASSERT_EQ(values.size(), 101U); // each value once
    EXPECT_TRUE(std::is_sorted(values.begin(), values.end()));
    EXPECT_EQ(values.back(), 100.0);
    EXPECT_EQ(ContentSets().size(), 50U);
}

// Stopped midway, the walk ends at the next file: the batches stored so far stay whole,
// nothing is computed any more, and the service scans again afterwards.
TEST_F(ScanServiceTest, AStoppedScanLeavesWholeBatchesAndNoPendingWork) {
    PrepareContentWalk(400, 100);
    std::vector<double> values;
    auto progress = std::make_shared<Platform::Progress<double>>([&](double v) {
        values.push_back(v);
        if (v >= 40) scan_.Stop();
    });
    auto walk = scan_.ProcessFiles(progress);
    dispatcher_->RunUntilIdle();
    ASSERT_TRUE(walk.IsCompleted());
    walk.Result();
    EXPECT_TRUE(scan_.ContentKeysIdle());
    EXPECT_TRUE(scan_.FirstSeenMapsEmpty());
    EXPECT_LT(values.back(), 100.0);
    EXPECT_TRUE(Contains(LogLines(), "Scan stopped."));
    // Only whole batches were stored: the first batch holds no pair, every later one 100
    // pairs with the first batch's files, each pair whole.
    auto stored = db_->GetFileContentModels();
    ASSERT_GE(store_->AddFilesCalls, 1);
    EXPECT_LT(store_->AddFilesCalls, 4);
    EXPECT_EQ(stored.size(), 200U * static_cast<std::size_t>(store_->AddFilesCalls - 1));
    std::map<std::uint64_t, int> perKey;
    for (const auto& m : stored) ++perKey[m.Hash];
    for (const auto& [key, n] : perKey) EXPECT_EQ(n % 2, 0) << key;

    db_->CleanFileContents();
    store_->AddFilesCalls = 0;
    Scan({tree_.Path()});
    EXPECT_EQ(store_->AddFilesCalls, 4);
    EXPECT_EQ(ContentSets().size(), 100U);
}

// By size the walk has several trips of batches prepared ahead when it is stopped: it ends
// with none of them left running, stores only whole batches, and the next scan pairs every
// file again.
TEST_F(ScanServiceTest, AStoppedSizeScanEndsWithNoPreparationLeftAndTheNextScanPairsEveryFile) {
    // 2000 files in 20 sizes: 20 batches, each after the first pairing all of its files.
    for (int i = 0; i < 2000; ++i)
        tree_.Write("f" + std::to_string(10000 + i) + ".bin", Bytes(20 + static_cast<std::size_t>(i % 20), 's'));
    Settings(SettingsModel::ScanAlgorithm::SameSize);
    scan_.Initialize(store_, std::make_shared<TestComponent>(std::vector<std::string>{".bin"}));
    Tests::Await(scan_.GetQueryListFromFolderModels({Folder(tree_.Path())}));
    std::vector<double> values;
    auto progress = std::make_shared<Platform::Progress<double>>([&](double v) {
        values.push_back(v);
        if (v >= 30) scan_.Stop();
    });
    auto walk = scan_.ProcessFiles(progress);
    dispatcher_->RunUntilIdle();
    ASSERT_TRUE(walk.IsCompleted());
    walk.Result();
    EXPECT_TRUE(scan_.FirstSeenMapsEmpty());
    EXPECT_LT(values.back(), 100.0);
    EXPECT_TRUE(Contains(LogLines(), "Scan stopped."));
    // Whole batches only: the first with its 80 pairing files and their 20 first files, every
    // later one with its 100 files and the 20 first files again.
    const int batches = store_->AddFilesCalls.load();
    ASSERT_GE(batches, 1);
    EXPECT_LT(batches, 20);
    EXPECT_EQ(db_->GetFileContentModels().size(), 100U + 120U * static_cast<std::size_t>(batches - 1));

    db_->CleanFileContents();
    store_->AddFilesCalls = 0;
    Scan({tree_.Path()});
    EXPECT_EQ(store_->AddFilesCalls, 20);
    const auto sets = ContentSets(SettingsModel::ScanAlgorithm::SameSize);
    ASSERT_EQ(sets.size(), 20U);
    for (const auto& set : sets) EXPECT_EQ(set.size(), 100U);
}

// A store that fails during the walk ends the scan with its failure, and the next scan stores
// every batch again: nothing of the failed scan is left queued in its way.
TEST_F(ScanServiceTest, AFailedStoreEndsTheScanAndTheNextScanStoresEveryBatch) {
    for (int i = 0; i < 1200; ++i) tree_.Write("f" + std::to_string(1000 + i) + ".bin", Bytes(10, 'x'));
    Settings(SettingsModel::ScanAlgorithm::SameSize);
    bool failed = false;
    store_->OnAddFiles = [&] {
        if (failed) return;
        failed = true;
        throw std::runtime_error("disk full");
    };
    EXPECT_THROW(Scan({tree_.Path()}), std::runtime_error);
    db_->CleanFileContents();
    store_->AddFilesCalls = 0;
    Scan({tree_.Path()});
    EXPECT_EQ(store_->AddFilesCalls, 12);
    auto sets = ContentSets(SettingsModel::ScanAlgorithm::SameSize);
    ASSERT_EQ(sets.size(), 1U);
    EXPECT_EQ(sets.front().size(), 1200U);
}
