/*
 * Exercises the store service against a real SQLite database, data.db, in a data directory that
 * lives only as long as its test or case. The usual order is data directory, service, MigrateDB,
 * then writes and reads; without the migration the tables are missing and even a plain insert
 * fails. Records go out and come back through the service, and several tests open the same file
 * with a second SQLite connection to see what was really stored. The list writes and removals
 * answer with a bool and log their error, while the reads throw to their caller. The tests of the
 * write-ahead log also change thresholds held statically by StorageContext and measure the "-wal"
 * file beside the database.
 */
#include "DataModel/Context/StorageContext.h"
#include "DataModel/Migrations/Migration.h"
#include "Platform/DateTimeText.h"
#include "Platform/Log.h"
#include "Platform/Resources.h"
#include "Services/DBContextService.h"
#include "Support/LogCapture.h"
#include "Support/ReadOnlyFile.h"
#include "Support/TestSupport.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <thread>
#include <vector>

using Velmora::DataModel::Context::StorageContext;
using namespace Velmora::DataModel::Model;
using Velmora::Platform::DateTimeOffset;
using Velmora::Services::DBContextService;
using Velmora::Tests::LogCapture;
using Velmora::Tests::ReadOnlyFile;
using Velmora::Tests::ScopedDataDir;
using Velmora::Tests::TempDir;

namespace {

// The store's log thresholds set for a test, and the usual ones again after it.
struct CheckpointPages {
    CheckpointPages(int worker, int writer) { StorageContext::SetCheckpointPages(worker, writer); }
    // The thresholds are set through a static function, so they outlast the test's own objects and
    // would carry over into later tests if they were not reset here.
    ~CheckpointPages() { StorageContext::SetCheckpointPages(0, 0); }
    // A copy would reset the thresholds when it was destroyed, while the first object was still
    // meant to hold them.
    CheckpointPages(const CheckpointPages&) = delete;
    CheckpointPages& operator=(const CheckpointPages&) = delete;
};

// Must name the same file the service opens. The log tests append "-wal" to this path, the suffix
// SQLite gives its write-ahead log.
std::string DbPath(const ScopedDataDir& dir) { return (dir.Dir().Path() / "data.db").string(); }

// The name is what follows the last slash: "/p/a.txt" gives "a.txt". A path without a slash is its
// own name, because npos + 1 wraps to 0. ID stays 0, which tells the service to assign a key;
// tests that want a key of their own set it afterwards.
FileContentModel File(const std::string& path, std::uint64_t size = 1) {
    FileContentModel m;
    m.FileSize = size;
    m.Path = path;
    m.Name = path.substr(path.find_last_of('/') + 1);
    return m;
}

FolderContentModel Folder(const std::string& path) {
    FolderContentModel m;
    m.Path = path;
    return m;
}

// Takes a list of any record type with an ID and keeps its order, so one comparison checks both
// which records are there and how they are ordered.
std::vector<std::int32_t> Keys(const auto& records) {
    std::vector<std::int32_t> keys;
    for (const auto& r : records) keys.push_back(r.ID);
    return keys;
}

TEST(DBContextServiceTests, FileRecordsRoundTripInStoredForm) {
    ScopedDataDir dir;
    DBContextService service;
    service.MigrateDB();

    FileContentModel full;
    // SQLite integers are signed 64-bit, so unsigned values above that range are stored by their
    // bit pattern: the largest uint64 is read raw as -1, and the top bit alone, used for Hash
    // below, as the smallest int64. The service has to turn both back on reading.
    full.FileSize = std::numeric_limits<std::uint64_t>::max();
    full.AccessKey = "token-1";
    full.Name = "a.txt";
    full.CreatedDate = "March 05, 2024 - 02:07 PM";
    // The fraction is counted in units of 100 nanoseconds and the offset in minutes, so 5'000'000
    // and 60 are stored as ".5" and "+01:00".
    full.CreatedDateStamp = DateTimeOffset::FromParts(2024, 3, 5, 14, 7, 9, 5'000'000, 60);
    full.Path = "/home/u/a.txt";
    full.Hash = 0x8000000000000000ull;
    full.NSHash = "18446744073709551615a.txt";
    full.SimHash = 42;
    FileContentModel sparse; // every text absent, every number 0
    FileContentModel empty;  // empty texts are not absent ones
    empty.Name = "";
    empty.Path = "";
    // One unit of 100 nanoseconds above the minimum stamp. Rounding to seconds, or treating the
    // value as unset, would lose it, and the exact comparison at the end of the test would notice.
    empty.ModifiedDateStamp = DateTimeOffset::FromParts(1, 1, 1, 0, 0, 0, 1, 0);
    std::vector<FileContentModel> batch {full, sparse, empty};
    ASSERT_TRUE(service.AddFiles(batch));
    // The keys are written back into the caller's records, which is why the add calls need a list
    // they can change.
    EXPECT_EQ(Keys(batch), (std::vector<std::int32_t> {1, 2, 3}));

    SQLite::Database db(DbPath(dir));
    // Reads past the service on a second connection, so that an error made the same way in writing
    // and in reading cannot cancel itself out.
    SQLite::Statement raw(db, "SELECT FileSize, Hash, CreatedDateStamp, ModifiedDateStamp, ModifiedDate IS NULL, "
                              "AccessKey IS NULL, typeof(ModifiedDateStamp) FROM FileContentModels ORDER BY ID");
    ASSERT_TRUE(raw.executeStep());
    EXPECT_EQ(raw.getColumn(0).getInt64(), -1);
    EXPECT_EQ(raw.getColumn(1).getInt64(), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(raw.getColumn(2).getString(), "2024-03-05 14:07:09.5+01:00");
    // An unset stamp is stored as the text of the minimum date and not as NULL, unlike the unset
    // ModifiedDate text in the next column.
    EXPECT_EQ(raw.getColumn(3).getString(), "0001-01-01 00:00:00+00:00");
    EXPECT_EQ(raw.getColumn(4).getInt(), 1);
    EXPECT_EQ(raw.getColumn(6).getString(), "text");
    ASSERT_TRUE(raw.executeStep());
    EXPECT_EQ(raw.getColumn(5).getInt(), 1); // absent text is NULL

    auto read = service.GetFileContentModels();
    ASSERT_EQ(read.size(), 3u);
    const auto& r = read[0];
    EXPECT_EQ(r.ID, 1);
    EXPECT_EQ(r.FileSize, full.FileSize);
    EXPECT_EQ(r.AccessKey, full.AccessKey);
    EXPECT_EQ(r.Name, full.Name);
    EXPECT_EQ(r.CreatedDate, full.CreatedDate);
    EXPECT_TRUE(r.CreatedDateStamp.EqualsExact(full.CreatedDateStamp));
    EXPECT_EQ(r.Path, full.Path);
    EXPECT_EQ(r.Hash, full.Hash);
    EXPECT_EQ(r.NSHash, full.NSHash);
    EXPECT_EQ(r.SimHash, 42u);
    EXPECT_EQ(r.ModifiedDate, std::nullopt);
    EXPECT_TRUE(r.ModifiedDateStamp.EqualsExact(DateTimeOffset::MinValue()));
    EXPECT_EQ(read[1].ID, 2);
    // Absent and empty must stay apart: the sparse record reads back without a path, while the
    // record after it reads back with a path of length zero.
    EXPECT_EQ(read[1].Path, std::nullopt);
    EXPECT_EQ(read[1].ToString(), std::nullopt);
    EXPECT_EQ(read[2].Name, std::optional<std::string>(""));
    EXPECT_EQ(read[2].Path, std::optional<std::string>(""));
    EXPECT_EQ(read[2].AccessKey, std::nullopt);
    EXPECT_TRUE(read[2].ModifiedDateStamp.EqualsExact(empty.ModifiedDateStamp));
}

TEST(DBContextServiceTests, ALargeBatchKeepsItsOrderKeysAndFieldsAcrossStatements) {
    ScopedDataDir dir;
    DBContextService service;
    service.MigrateDB();
    // Rows go in several statements of several sizes; one record with a key of its own breaks
    // a run of assigned keys in the middle, and records with a modification date or stamp
    // (not as a scan makes them) break runs of scan records.
    constexpr int Count = 300;
    std::vector<FileContentModel> batch;
    for (int i = 0; i < Count; ++i) {
        auto m = File("/t/f" + std::to_string(i), 100 + static_cast<std::uint64_t>(i));
        m.Hash = static_cast<std::uint64_t>(i) * 7;
        m.SimHash = static_cast<std::uint64_t>(i) * 3;
        // The day stays within 1 to 28, so it is valid in February too. The fraction i differs
        // from record to record by single units of 100 nanoseconds, so a stamp that ends up in a
        // neighbouring row is noticed.
        m.CreatedDateStamp = DateTimeOffset::FromParts(2020, 1 + i % 12, 1 + i % 28, i % 24, i % 60, 0, i, 60);
        if (i % 3 == 0) m.NSHash = std::to_string(i);
        // True for 7, 57, 107, 157, 207 and 257, so six records carry a modification date. The
        // next line gives a stamp to five others: 9, 79, 149, 219 and 289.
        if (i % 50 == 7) m.ModifiedDate = "March 05, 2024 - 02:07 PM";
        if (i % 70 == 9) m.ModifiedDateStamp = DateTimeOffset::FromParts(2021, 2, 3, 4, 5, 6, 7, -60);
        batch.push_back(m);
    }
    batch[40].ID = 500;
    ASSERT_TRUE(service.AddFiles(batch));
    std::vector<std::int32_t> expected;
    // Records 0 to 39 get keys 1 to 40, record 40 keeps its 500, and assignment goes on from
    // there: record 41 gets 501 and record 299 gets 759. Going back to 41 after the given key
    // would break this.
    for (int i = 0; i < Count; ++i) expected.push_back(i < 40 ? i + 1 : i == 40 ? 500 : 500 + (i - 40));
    EXPECT_EQ(Keys(batch), expected);

    auto read = service.GetFileContentModels();
    ASSERT_EQ(read.size(), batch.size());
    // The batch is already in rising key order, so sorting what was read by key lines both lists
    // up index by index, without relying on the order in which the service returns rows.
    std::sort(read.begin(), read.end(), [](const auto& a, const auto& b) { return a.ID < b.ID; });
    for (std::size_t i = 0; i < read.size(); ++i) {
        EXPECT_EQ(read[i].ID, batch[i].ID);
        EXPECT_EQ(read[i].Path, batch[i].Path);
        EXPECT_EQ(read[i].FileSize, batch[i].FileSize);
        EXPECT_EQ(read[i].Hash, batch[i].Hash);
        EXPECT_EQ(read[i].NSHash, batch[i].NSHash);
        EXPECT_EQ(read[i].SimHash, batch[i].SimHash);
        EXPECT_EQ(read[i].Name, batch[i].Name);
        EXPECT_EQ(read[i].ModifiedDate, batch[i].ModifiedDate);
        EXPECT_TRUE(read[i].CreatedDateStamp.EqualsExact(batch[i].CreatedDateStamp)) << i;
        EXPECT_TRUE(read[i].ModifiedDateStamp.EqualsExact(batch[i].ModifiedDateStamp)) << i;
    }
    // Every row in the stored form, whichever statement wrote it.
    SQLite::Database db(DbPath(dir));
    // Counts the batch records for which the given condition holds, so the expected sums follow
    // from the batch itself: 294 records without a modification date and 295 with the minimum
    // stamp.
    const auto unset = [&](auto field) { return std::count_if(batch.begin(), batch.end(), field); };
    // A comparison yields 0 or 1 in SQLite, so each SUM counts the rows for which it holds. The
    // typeof sums catch a statement that bound a value with another storage type, which could
    // still read back correctly.
    SQLite::Statement raw(db, "SELECT SUM(ModifiedDate IS NULL), SUM(ModifiedDateStamp = '0001-01-01 00:00:00+00:00'), "
                              "SUM(typeof(ModifiedDateStamp) = 'text'), SUM(typeof(ID) = 'integer') FROM FileContentModels");
    ASSERT_TRUE(raw.executeStep());
    EXPECT_EQ(raw.getColumn(0).getInt(), unset([](const auto& m) { return !m.ModifiedDate; }));
    EXPECT_EQ(raw.getColumn(1).getInt(), unset([](const auto& m) { return m.ModifiedDateStamp.EqualsExact(DateTimeOffset::MinValue()); }));
    EXPECT_EQ(raw.getColumn(2).getInt(), Count);
    EXPECT_EQ(raw.getColumn(3).getInt(), Count);
}

TEST(DBContextServiceTests, BatchesStoredTogetherKeepTheirOrderAndAreStoredAllOrNone) {
    ScopedDataDir dir;
    DBContextService service;
    service.MigrateDB();
    std::vector<std::vector<FileContentModel>> clashing {{File("/a"), File("/b")}, {}, {File("/c")}};
    // The clash sits in the last batch, after two records that could be stored by themselves. Only
    // a single transaction around all the batches can take those two back.
    clashing[2][0].ID = 7;
    std::vector<std::vector<FileContentModel>> taken {{File("/x")}};
    taken[0][0].ID = 7;
    ASSERT_TRUE(service.AddFileBatches(taken));
    LogCapture log;
    EXPECT_FALSE(service.AddFileBatches(clashing));
    EXPECT_EQ(log.Errors(), std::vector<std::string> {"UNIQUE constraint failed: FileContentModels.ID"});
    EXPECT_EQ(service.GetFileContentModels().size(), 1u); // none of the three batches

    std::vector<std::vector<FileContentModel>> batches {{File("/d"), File("/e")}, {}, {File("/f")}};
    ASSERT_TRUE(service.AddFileBatches(batches));
    // Assignment continues after the stored key 7. The failed call used up no keys, although its
    // first two records would have needed some, and the empty batch in the middle takes none
    // either.
    EXPECT_EQ(Keys(batches[0]), (std::vector<std::int32_t> {8, 9}));
    EXPECT_EQ(Keys(batches[2]), (std::vector<std::int32_t> {10}));
    std::vector<std::string> paths;
    for (const auto& m : service.GetFileContentModels()) paths.push_back(m.Path.value_or(""));
    EXPECT_EQ(paths, (std::vector<std::string> {"/x", "/d", "/e", "/f"}));
}

// A scan's batches leave the log uncopied while they are written, except past the log's cap;
// once they are read back a worker copies the log into the database file.
TEST(DBContextServiceTests, ScanBatchesKeepTheLogWithinItsCapAndReachTheFileOnceReadBack) {
    ScopedDataDir dir;
    DBContextService service;
    service.MigrateDB();
    constexpr int CapPages = 64;
    // The first number is the worker's threshold and the second the writer's. With the worker's
    // far above the cap, it is the writer's own limit that keeps the log small while the batches
    // come in.
    const CheckpointPages thresholds(1000, CapPages);
    const std::string wal = DbPath(dir) + "-wal";
    // File puts this padding into both the path and the name, so each record takes over 600 bytes
    // and 40 of them spread over several pages.
    const std::string padding(300, 'x');
    std::size_t stored = 0;
    for (int b = 0; b < 100; ++b) {
        std::vector<std::vector<FileContentModel>> batches(1);
        for (int i = 0; i < 40; ++i) batches[0].push_back(File("/t/" + padding + std::to_string(stored++)));
        ASSERT_TRUE(service.AddFileBatches(batches));
        // A batch adds about ten pages of 4 KB to the log, which starts again after the cap
        // (at the cap after that when a worker was reading the store just then).
        ASSERT_LE(std::filesystem::file_size(wal), (2 * CapPages + 24) * 4120u) << "after batch " << b;
    }
    const auto read = service.GetFileContentModels();
    ASSERT_EQ(read.size(), stored);
    for (std::size_t i = 0; i < read.size(); ++i) ASSERT_EQ(read[i].Path, "/t/" + padding + std::to_string(i));

    // The database file alone, without its log, holds every record.
    const std::string alone = dir.Str() + "/alone.db";
    // Starts at a count no table can have, so the loop runs at least once. The copying happens in
    // the background, so the test polls up to 1000 times, 10 ms apart, and stops as soon as every
    // record has arrived.
    std::int64_t inFile = -1;
    for (int attempt = 0; attempt < 1000 && inFile != static_cast<std::int64_t>(stored); ++attempt) {
        if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // Only the main file is copied. Records that are still in the log are therefore absent
        // from the copy, which makes its row count a measure of what has reached the database
        // file.
        std::filesystem::copy_file(DbPath(dir), alone, std::filesystem::copy_options::overwrite_existing);
        try {
            SQLite::Database copy(alone, SQLite::OPEN_READONLY);
            inFile = copy.execAndGet("SELECT COUNT(*) FROM FileContentModels").getInt64();
        } catch (const SQLite::Exception&) {
            inFile = -1; // copied while a page was being written
        }
    }
    EXPECT_EQ(inFile, static_cast<std::int64_t>(stored));
}

// A copy of the whole log that the writer makes itself ends, for its listener, only with the
// writer's next commit: that one starts the log again from its beginning and waits for the
// disk too. A listener let go of before another commit hears of the end then.
TEST(DBContextServiceTests, TheWritersOwnLogCopyEndsForItsListenerOnceTheLogStartsAgain) {
    ScopedDataDir dir;
    DBContextService service;
    service.MigrateDB();
    // A cap of four pages: every batch below outgrows it, so its commit copies the log.
    const CheckpointPages thresholds(1000, 4);
    std::vector<bool> told;
    // Each call stores 40 records of more than 600 bytes, far beyond four pages. The paths are
    // numbered from how many notices have arrived, so the three calls use 0 to 39, 100 to 139 and
    // 400 to 439.
    const auto write = [&] {
        std::vector<std::vector<FileContentModel>> batches(1);
        for (int i = 0; i < 40; ++i) batches[0].push_back(File("/t/" + std::string(300, 'x') + std::to_string(told.size() * 100 + i)));
        ASSERT_TRUE(service.AddFileBatches(batches));
    };
    {
        // The block limits how long the listener lives, because its destruction is itself one of
        // the events under test. The list of notices is declared outside, since the listener still
        // adds to it while being destroyed.
        StorageContext::LogCopyListener listener([&](bool copying) { told.push_back(copying); });
        write();
        EXPECT_EQ(told, (std::vector<bool> {true}));
        write();
        // The second write first ends the copy begun by the first one (false), and then outgrows
        // the cap itself and begins another (true).
        EXPECT_EQ(told, (std::vector<bool> {true, false, true}));
    }
    // No further commit has happened, so the last false can only have come from letting go of the
    // listener.
    EXPECT_EQ(told, (std::vector<bool> {true, false, true, false}));
    write(); // no listener now
    EXPECT_EQ(told.size(), 4U);
    EXPECT_EQ(service.GetFileContentModels().size(), 120U);
}

// A scan's batches write their log over in place when it starts again (cutting it back would
// hold the writer on a busy disk); the next other write that starts it again cuts it back.
TEST(DBContextServiceTests, AScansLogIsCutBackOnlyOnceItsBatchesAreDone) {
    ScopedDataDir dir;
    DBContextService service;
    service.MigrateDB();
    // A cap above the 4 MB the log is cut back to.
    const CheckpointPages thresholds(1000, 1300);
    const std::string wal = DbPath(dir) + "-wal";
    const std::string padding(300, 'x');
    std::size_t stored = 0;
    std::uintmax_t largest = 0;
    bool startedAgain = false;
    for (int b = 0; b < 300; ++b) {
        std::vector<std::vector<FileContentModel>> batches(1);
        for (int i = 0; i < 40; ++i) batches[0].push_back(File("/t/" + padding + std::to_string(stored++)));
        ASSERT_TRUE(service.AddFileBatches(batches));
        const auto size = std::filesystem::file_size(wal);
        // Restarting the log in place leaves the file at its full length, so only a cut can make
        // it smaller than the largest size seen so far. The flag therefore stands for a cut, not
        // for a restart as such.
        startedAgain = startedAgain || size < largest;
        largest = std::max(largest, size);
    }
    EXPECT_FALSE(startedAgain); // not cut back
    ASSERT_GT(largest, 4u << 20);
    EXPECT_EQ(service.GetFileContentModels().size(), stored); // has a worker copy the log
    // Once the worker's copy is done, the next write starts the log again and cuts it back.
    ExcludeFolderModel excluded;
    // When the worker finishes is not known, so small writes are repeated until one of them finds
    // the log copied and can restart it. The allowance of eight frames leaves room for what that
    // write itself puts into the log.
    for (int attempt = 0; attempt < 1000 && std::filesystem::file_size(wal) > (4u << 20) + 8 * 4120u; ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // The add writes the assigned key into the record, so without this reset the next round
        // would ask for a key that is already taken.
        excluded = {};
        excluded.ExcludeFolderPath = "/skip" + std::to_string(attempt);
        ASSERT_TRUE(service.AddExcludedFolder(excluded));
    }
    EXPECT_LE(std::filesystem::file_size(wal), (4u << 20) + 8 * 4120u);
}

// Emptying the scan records leaves their freed pages as they are, but every other deletion
// of the connection still overwrites what it deletes, also after a failed emptying.
TEST(DBContextServiceTests, EmptyingTheRecordsKeepsHowTheStoreOverwritesDeletions) {
    ScopedDataDir dir;
    DBContextService service;
    // Asks SQLite for its current setting. It is compared with the value seen at the start and not
    // with a fixed number, because SQLite's default depends on how the library was built.
    const auto overwriting = [] { return StorageContext().Database().execAndGet("PRAGMA secure_delete").getInt(); };
    const int before = overwriting();
    LogCapture log;
    // With no table yet, the emptying fails part way. The check after it shows that the setting is
    // put back on the failure path as well as after a success.
    EXPECT_FALSE(service.CleanFileContents()); // no table yet
    EXPECT_EQ(overwriting(), before);
    service.MigrateDB();
    std::vector<FileContentModel> files;
    // Each record holds its long text twice, so the 500 of them fill many pages and the emptying
    // has whole pages to free.
    for (int i = 0; i < 500; ++i) files.push_back(File("/t/" + std::string(200, 'p') + std::to_string(i)));
    ASSERT_TRUE(service.AddFiles(files));
    EXPECT_TRUE(service.CleanFileContents());
    EXPECT_EQ(overwriting(), before);
    EXPECT_TRUE(service.GetFileContentModels().empty());
}

TEST(DBContextServiceTests, OtherRecordsRoundTripAndKeysAreNeverReused) {
    ScopedDataDir dir;
    DBContextService service;
    service.MigrateDB();

    std::vector<FolderContentModel> folders {Folder("/x/empty1"), Folder("/x/empty2")};
    folders[0].AccessKey = "tok";
    folders[0].Name = "empty1";
    folders[0].CreatedDate = "January 01, 2020 - 09:00 AM";
    ASSERT_TRUE(service.AddFolders(folders));
    auto readFolders = service.GetFolderContentModels();
    ASSERT_EQ(readFolders.size(), 2u);
    EXPECT_EQ(readFolders[0].AccessKey, "tok");
    EXPECT_EQ(readFolders[0].Name, "empty1");
    EXPECT_EQ(readFolders[0].CreatedDate, "January 01, 2020 - 09:00 AM");
    EXPECT_EQ(readFolders[1].Path, "/x/empty2");
    EXPECT_EQ(readFolders[1].FileCount, 0);

    ExcludeFolderModel excluded;
    excluded.ExcludeFolderPath = "/skip";
    ASSERT_TRUE(service.AddExcludedFolder(excluded));
    EXPECT_EQ(excluded.ID, 1);
    // The second record is left without a path, to show that an absent one is stored and read back
    // as absent.
    std::vector<ExcludeFolderModel> moreExcluded(2);
    moreExcluded[0].ExcludeFolderPath = "/skip2";
    ASSERT_TRUE(service.AddExcludedFolders(moreExcluded));
    EXPECT_EQ(Keys(moreExcluded), (std::vector<std::int32_t> {2, 3}));
    auto readExcluded = service.GetExcludedFolders();
    ASSERT_EQ(readExcluded.size(), 3u);
    EXPECT_EQ(readExcluded[1].ExcludeFolderPath, "/skip2");
    EXPECT_EQ(readExcluded[2].ExcludeFolderPath, std::nullopt);

    std::vector<CustomExtensionModel> extensions(2);
    extensions[0].Extension = ".abc";
    extensions[1].Extension = ".xyz";
    ASSERT_TRUE(service.AddCustomExtensions(extensions));
    // Takes away key 1 and must leave the other record with its own key 2, not renumbered.
    ASSERT_TRUE(service.RemoveCustomExtension(".abc"));
    auto readExtensions = service.GetCustomExtensions();
    ASSERT_EQ(readExtensions.size(), 1u);
    EXPECT_EQ(readExtensions[0].ID, 2);
    EXPECT_EQ(readExtensions[0].Extension, ".xyz");

    // Emptying either way keeps the key sequences.
    std::vector<FileContentModel> files {File("/a"), File("/b")};
    ASSERT_TRUE(service.AddFiles(files));
    ASSERT_TRUE(service.CleanFileContents());
    ASSERT_TRUE(service.CleanFolderContents());
    EXPECT_TRUE(service.GetFileContentModels().empty());
    EXPECT_TRUE(service.GetFolderContentModels().empty());
    std::vector<FileContentModel> moreFiles {File("/c")};
    std::vector<FolderContentModel> moreFolders {Folder("/d")};
    ASSERT_TRUE(service.AddFiles(moreFiles));
    ASSERT_TRUE(service.AddFolders(moreFolders));
    // Both tables held keys 1 and 2 before they were emptied. Starting again at 1 would hand out a
    // key that once meant another record.
    EXPECT_EQ(moreFiles[0].ID, 3);
    EXPECT_EQ(moreFolders[0].ID, 3);
    ASSERT_TRUE(service.RemoveExcludedFolder("/skip"));
    std::vector<ExcludeFolderModel> again(1);
    ASSERT_TRUE(service.AddExcludedFolders(again));
    EXPECT_EQ(again[0].ID, 4);
}

TEST(DBContextServiceTests, RemovingPathsTakesEveryRecordOfEachInOneWrite) {
    ScopedDataDir dir;
    DBContextService service;
    service.MigrateDB();
    std::vector<FileContentModel> files;
    // The paths numbered 0 to 149 get two records each and those from 150 to 299 get one, so a
    // removal that stops at the first match of a path would leave rows behind.
    for (int i = 0; i < 450; ++i) files.push_back(File("/p/" + std::to_string(i % 300) + ".bin"));
    // Both kinds of quotes are ordinary characters in a path. They must reach SQLite as part of
    // the value and neither end the text nor break the statement.
    files.push_back(File("/p/it's \"quoted\".bin"));
    ASSERT_TRUE(service.AddFiles(files));
    std::vector<std::string> gone;
    for (int i = 0; i < 300; i += 2) gone.push_back("/p/" + std::to_string(i) + ".bin");
    gone.push_back("/p/it's \"quoted\".bin");
    gone.push_back("/p/none.bin"); // no record: no failure
    LogCapture log;
    EXPECT_TRUE(service.RemoveFileContentsOfPaths(gone));
    EXPECT_TRUE(log.Errors().empty());
    const auto left = service.GetFileContentModels();
    // Half of the 300 numbered paths are removed, which takes 150 records, and 75 of those paths
    // are below 150 and have a second one. That leaves 225; the quoted record was added on top of
    // the 450 and is gone as well.
    EXPECT_EQ(left.size(), 450U - 150U - 75U);
    for (const auto& r : left) EXPECT_EQ(std::stoi(r.Name->substr(0, r.Name->find('.'))) % 2, 1) << *r.Path;
}

TEST(DBContextServiceTests, AWriteThatWaitedForAnotherProgramsLockSaysSoAndGivesUpAfterFiveSeconds) {
    ScopedDataDir dir;
    DBContextService service;
    service.MigrateDB();
    // Another program holds the write lock for the whole call.
    SQLite::Database other(DbPath(dir), SQLite::OPEN_READWRITE);
    // IMMEDIATE takes the write lock at once. A plain BEGIN would take none until its first
    // statement, and the service's write would go through.
    other.exec("BEGIN IMMEDIATE");
    LogCapture log;
    // The count is compared with its value before the call, so the test does not depend on
    // failures counted earlier.
    const auto failuresBefore = service.WriteFailureCount();
    std::vector<FileContentModel> files {File("/p/a.bin")};
    EXPECT_FALSE(service.AddFiles(files));
    // The lock has to be released before the last line of the test, where the same records are
    // stored without trouble.
    other.exec("ROLLBACK");
    bool waited = false;
    for (const auto& line : log.Lines())
        waited = waited || (line.find("Store operation AddFiles waited 5000 ms for a lock held by another program.") !=
                            std::string::npos);
    EXPECT_TRUE(waited);
    EXPECT_EQ(service.WriteFailureCount(), failuresBefore + 1);
    EXPECT_EQ(service.LastWriteFailureText(), Velmora::Platform::Resources::GetString("StoreLockedText"));
    EXPECT_TRUE(service.AddFiles(files)); // free again
}

TEST(DBContextServiceTests, RemoveTakesTheLowestKeyOfAnExactMatch) {
    ScopedDataDir dir;
    DBContextService service;
    service.MigrateDB();
    std::vector<FileContentModel> files {File("/p/a.txt", 1), File("/p/A.txt", 2), File("/p/a.txt", 3)};
    std::vector<FolderContentModel> folders {Folder("/f"), Folder("/f")};
    ASSERT_TRUE(service.AddFiles(files));
    ASSERT_TRUE(service.AddFolders(folders));

    // Keys 1 and 3 share this path and key 2 differs only in case. The first removal takes 1 and
    // leaves 2 and 3, and the second takes 3. Matching without regard to case would let the second
    // one take key 2.
    ASSERT_TRUE(service.RemoveFileContents("/p/a.txt"));
    ASSERT_TRUE(service.RemoveFolderContents("/f"));
    EXPECT_EQ(Keys(service.GetFileContentModels()), (std::vector<std::int32_t> {2, 3}));
    EXPECT_EQ(Keys(service.GetFolderContentModels()), (std::vector<std::int32_t> {2}));
    ASSERT_TRUE(service.RemoveFileContents("/p/a.txt"));
    EXPECT_EQ(Keys(service.GetFileContentModels()), (std::vector<std::int32_t> {2})); // "/p/A.txt" stays
}

// One row of the table of outcomes: whether the database is migrated first, the single write to
// run, and the result and error line that write must give.
struct WriteCase {
    const char* name;
    bool migrate;
    std::function<bool(DBContextService&)> write;
    bool expected;
    const char* error; // the one error line expected, or nullptr for none
};

TEST(DBContextServiceTests, WriteOutcomes) {
    // Removing a record that is not there fails, but emptying an empty table succeeds. Adding an
    // empty list succeeds even before migration, because there is nothing to insert and the
    // missing table is not noticed.
    const WriteCase cases[] = {
        {"remove missing file", true, [](auto& s) { return s.RemoveFileContents("/none"); }, false,
         "The record to remove was not found: no row of FileContentModels has Path '/none'."},
        {"remove missing folder", true, [](auto& s) { return s.RemoveFolderContents("/none"); }, false,
         "The record to remove was not found: no row of FolderContentModels has Path '/none'."},
        {"remove missing excluded folder", true, [](auto& s) { return s.RemoveExcludedFolder("/none"); }, false,
         "The record to remove was not found: no row of ExcludeFolderModels has ExcludeFolderPath '/none'."},
        {"remove missing extension", true, [](auto& s) { return s.RemoveCustomExtension(".none"); }, false,
         "The record to remove was not found: no row of CustomExtensionModels has Extension '.none'."},
        {"path with quotes stays a value", true, [](auto& s) { return s.RemoveFileContents("x' OR '1'='1"); }, false,
         "The record to remove was not found: no row of FileContentModels has Path 'x' OR '1'='1'."},
        {"clean empty files", true, [](auto& s) { return s.CleanFileContents(); }, true, nullptr},
        {"clean empty folders", true, [](auto& s) { return s.CleanFolderContents(); }, true, nullptr},
        {"add no files", true, [](auto& s) { std::vector<FileContentModel> v; return s.AddFiles(v); }, true, nullptr},
        {"add no files before migration", false,
         [](auto& s) { std::vector<FileContentModel> v; return s.AddFiles(v); }, true, nullptr},
        {"add files before migration", false,
         [](auto& s) { std::vector<FileContentModel> v {File("/a")}; return s.AddFiles(v); }, false,
         "no such table: FileContentModels"},
        {"add folders before migration", false,
         [](auto& s) { std::vector<FolderContentModel> v {Folder("/a")}; return s.AddFolders(v); }, false,
         "no such table: FolderContentModels"},
        {"add excluded folder before migration", false,
         [](auto& s) { ExcludeFolderModel m; return s.AddExcludedFolder(m); }, false,
         "no such table: ExcludeFolderModels"},
        {"add extensions before migration", false,
         [](auto& s) { std::vector<CustomExtensionModel> v(1); return s.AddCustomExtensions(v); }, false,
         "no such table: CustomExtensionModels"},
        {"remove before migration", false, [](auto& s) { return s.RemoveFileContents("/a"); }, false,
         "no such table: FileContentModels"},
        {"clean files before migration", false, [](auto& s) { return s.CleanFileContents(); }, false,
         "no such table: FileContentModels"},
        {"clean folders before migration", false, [](auto& s) { return s.CleanFolderContents(); }, false,
         "no such table: FolderContentModels"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case gets its own directory and service, so no case can see rows, keys or a
        // migration left by another.
        ScopedDataDir dir;
        DBContextService service;
        if (c.migrate) service.MigrateDB();
        // Capturing starts after the migration, so only what the write itself logs is compared.
        LogCapture log;
        EXPECT_EQ(c.write(service), c.expected);
        auto errors = log.Errors();
        if (c.error) {
            EXPECT_EQ(errors, std::vector<std::string> {c.error});
        } else {
            EXPECT_TRUE(errors.empty());
        }
        // The captured lines must be no more than the errors already checked, so a case that
        // expects no error must also log nothing of any other level.
        EXPECT_EQ(log.Lines().size(), errors.size());
    }
}

TEST(DBContextServiceTests, FailedBatchStoresNothingAndDoesNotHarmTheNextCall) {
    ScopedDataDir dir;
    DBContextService service;
    service.MigrateDB();
    std::vector<FileContentModel> first {File("/a")};
    ASSERT_TRUE(service.AddFiles(first));

    std::vector<FileContentModel> clashing {File("/b"), File("/c")};
    // The first record could be stored and the second cannot, so the failure comes after part of
    // the batch has been handled.
    clashing[1].ID = first[0].ID; // a key already taken
    LogCapture log;
    EXPECT_FALSE(service.AddFiles(clashing));
    EXPECT_EQ(log.Errors(), std::vector<std::string> {"UNIQUE constraint failed: FileContentModels.ID"});
    // Keys are not written back from a failed call: the first record still has 0, so it can be
    // handed in again and get a key then.
    EXPECT_EQ(Keys(clashing), (std::vector<std::int32_t> {0, 1}));
    EXPECT_EQ(service.GetFileContentModels().size(), 1u);

    std::vector<FileContentModel> next {File("/d")};
    ASSERT_TRUE(service.AddFiles(next));
    auto all = service.GetFileContentModels();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[1].Path, "/d");
}

TEST(DBContextServiceTests, SettingsRowIsCreatedOnceAndStoredOnlyOnUpdate) {
    ScopedDataDir dir;
    DBContextService service;
    EXPECT_THROW(service.JQSettings(), SQLite::Exception); // before migration the read fails in its caller
    service.MigrateDB();
    LogCapture log;

    auto first = service.JQSettings();
    EXPECT_EQ(first.ID, 1);
    EXPECT_EQ(first.Deletion, SettingsModel::DeletionMode::RecycleBin);
    EXPECT_EQ(first.DuplicatesSelection, SettingsModel::DuplicatesAutoSelection::Enable);
    EXPECT_EQ(first.ScanAlgorithmType, SettingsModel::ScanAlgorithm::SameContent);
    EXPECT_EQ(first.DeletionPromptMode, SettingsModel::DeletionPrompt::Enable);
    EXPECT_EQ(first.ExcludeFileSizeFilter, SettingsModel::ExcludeFileSize::None);
    EXPECT_EQ(first.JQTheme, SettingsModel::ThemeSelected::Light);

    // A connection of the test's own sees only what has been committed, which separates the stored
    // row from the values the service hands back.
    SQLite::Database db(DbPath(dir), SQLite::OPEN_READWRITE);
    auto row = [&] {
        // Joins the columns into one text, so a single comparison covers the whole row. In SQLite
        // a NULL in any of them makes the entire result NULL, so a column left unset would show
        // too.
        return db.execAndGet("SELECT ID||','||Deletion||','||DuplicatesSelection||','||FolderSelectionMode||','||"
                             "ScanAlgorithmType||','||DeletionPromptMode||','||SortMethodType||','||"
                             "ExcludeFileSizeFilter||','||JQTheme||','||ScanServiceType FROM Settings")
            .getString();
    };
    EXPECT_EQ(row(), "1,0,0,0,0,0,0,0,0,0");

    // The settings come back as a value, so this changes just the local copy and the next read
    // still gives Light.
    first.JQTheme = SettingsModel::ThemeSelected::Dark; // not stored without UpdateSettings
    auto second = service.JQSettings();
    EXPECT_EQ(second.JQTheme, SettingsModel::ThemeSelected::Light);
    EXPECT_EQ(db.execAndGet("SELECT COUNT(*) FROM Settings").getInt(), 1);

    SettingsModel changed = second;
    changed.Deletion = SettingsModel::DeletionMode::Permanent;
    changed.DuplicatesSelection = SettingsModel::DuplicatesAutoSelection::Disable;
    changed.FolderSelectionMode = SettingsModel::FolderSelection::MultipleFolder;
    changed.ScanServiceType = SettingsModel::ScanType::LocalLibrary;
    changed.ScanAlgorithmType = SettingsModel::ScanAlgorithm::SameAppearance;
    changed.DeletionPromptMode = SettingsModel::DeletionPrompt::Disable;
    changed.SortMethodType = SettingsModel::SortMethod::Size;
    changed.ExcludeFileSizeFilter = SettingsModel::ExcludeFileSize::Large;
    changed.JQTheme = SettingsModel::ThemeSelected::Dark;
    service.UpdateSettings(changed);
    // The enums are stored as numbers, in the order of the query and not of the assignments above:
    // SameAppearance is 4, Large is 4 and LocalLibrary is 7. Renumbering an enum would change the
    // meaning of rows already stored.
    EXPECT_EQ(row(), "1,1,1,1,4,1,1,4,1,7");
    auto third = service.JQSettings();
    EXPECT_EQ(third.ScanServiceType, SettingsModel::ScanType::LocalLibrary);
    EXPECT_EQ(third.SortMethodType, SettingsModel::SortMethod::Size);
    EXPECT_TRUE(log.Lines().empty());

    // A key without a row changes nothing and is logged.
    SettingsModel stray = changed;
    // The values differ from the stored row as well as the key, so an update that ignored the key
    // would show in the row compared below.
    stray.ID = 7;
    stray.Deletion = SettingsModel::DeletionMode::RecycleBin;
    service.UpdateSettings(stray);
    EXPECT_EQ(log.Errors(), std::vector<std::string> {
                                "Database operation expected to affect 1 row(s) but actually affected 0 row(s)."});
    EXPECT_EQ(row(), "1,1,1,1,4,1,1,4,1,7");
}

TEST(DBContextServiceTests, SettingsRowKeepsKeyOneAfterEarlierRowsWentAway) {
    ScopedDataDir dir;
    DBContextService service;
    service.MigrateDB();
    service.JQSettings();
    {
        SQLite::Database db(DbPath(dir), SQLite::OPEN_READWRITE);
        // Removes the row behind the service's back. The block then closes this connection before
        // the service is used again.
        db.exec("DELETE FROM Settings");
    }
    // The settings row has to come back with key 1, whereas file and folder records move on to new
    // keys after a deletion. The second call must find that row and not add another.
    EXPECT_EQ(service.JQSettings().ID, 1);
    EXPECT_EQ(service.JQSettings().ID, 1);
    SQLite::Database db(DbPath(dir));
    EXPECT_EQ(db.execAndGet("SELECT COUNT(*) FROM Settings").getInt(), 1);
}

TEST(DBContextServiceTests, OldDatabaseReadsBackThroughTheService) {
    ScopedDataDir dir;
    {
        // As the first version left it: one migration, a settings row and a file row.
        SQLite::Database db(DbPath(dir), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        db.exec(R"(CREATE TABLE "__EFMigrationsHistory" (
    "MigrationId" TEXT NOT NULL CONSTRAINT "PK___EFMigrationsHistory" PRIMARY KEY,
    "ProductVersion" TEXT NOT NULL
);)");
        // Builds the old tables from the first migration's own statements. Its id is then entered
        // in the history table, so that MigrateDB counts it as done and goes on from there.
        const auto* fresh = Velmora::DataModel::Migrations::Migration::All()[0];
        for (const auto& sql : fresh->Up()) db.exec(sql);
        db.exec("INSERT INTO __EFMigrationsHistory VALUES ('" + fresh->Id() + "', '3.1.32')");
        // JQTheme and ScanServiceType are not given here. After the migration they have to read as
        // Light and Image, while the values that are given keep their meaning: algorithm 2 is
        // SameSize and size filter 3 is Medium.
        db.exec("INSERT INTO Settings (Deletion, DuplicatesSelection, FolderSelectionMode, ScanAlgorithmType, "
                "DeletionPromptMode, SortMethodType, ExcludeFileSizeFilter) VALUES (1, 0, 0, 2, 1, 0, 3)");
        db.exec("INSERT INTO FileContentModels (FileSize, Name, CreatedDateStamp, Path, Hash, NSHash) "
                "VALUES (2048, 'a.txt', '2023-05-01 10:00:00-04:00', '/a.txt', 0, '2048a.txt')");
    }
    DBContextService service;
    LogCapture log;
    service.MigrateDB();
    EXPECT_TRUE(log.Lines().empty());

    auto files = service.GetFileContentModels();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].ID, 1);
    EXPECT_EQ(files[0].NSHash, "2048a.txt");
    // The stored offset of -04:00 is -240 minutes. The exact comparison covers the offset too, not
    // just the moment in time.
    EXPECT_TRUE(files[0].CreatedDateStamp.EqualsExact(DateTimeOffset::FromParts(2023, 5, 1, 10, 0, 0, 0, -240)));
    EXPECT_EQ(files[0].ModifiedDate, std::nullopt);
    EXPECT_TRUE(files[0].ModifiedDateStamp.EqualsExact(DateTimeOffset::MinValue()));
    EXPECT_EQ(files[0].SimHash, 0u);
    auto settings = service.JQSettings();
    EXPECT_EQ(settings.Deletion, SettingsModel::DeletionMode::Permanent);
    EXPECT_EQ(settings.ScanAlgorithmType, SettingsModel::ScanAlgorithm::SameSize);
    EXPECT_EQ(settings.ExcludeFileSizeFilter, SettingsModel::ExcludeFileSize::Medium);
    EXPECT_EQ(settings.JQTheme, SettingsModel::ThemeSelected::Light);
    EXPECT_EQ(settings.ScanServiceType, SettingsModel::ScanType::Image);

    service.MigrateDB(); // current now: nothing runs, nothing logged
    EXPECT_TRUE(log.Lines().empty());
}

// Every write of the service, for the damaged-database cases.
std::vector<std::function<bool(DBContextService&)>> AllWrites() {
    // Each list holds one record, since an empty one would succeed without needing the tables.
    // Both tests that use these compare the number of logged errors with the number of entries, so
    // every entry has to fail with exactly one error line.
    return {
        [](auto& s) { std::vector<FileContentModel> v {File("/a")}; return s.AddFiles(v); },
        [](auto& s) { std::vector<FolderContentModel> v {Folder("/a")}; return s.AddFolders(v); },
        [](auto& s) { ExcludeFolderModel m; return s.AddExcludedFolder(m); },
        [](auto& s) { std::vector<ExcludeFolderModel> v(1); return s.AddExcludedFolders(v); },
        [](auto& s) { std::vector<CustomExtensionModel> v(1); return s.AddCustomExtensions(v); },
        [](auto& s) { return s.RemoveFileContents("/old"); },
        [](auto& s) { return s.RemoveFolderContents("/old"); },
        [](auto& s) { return s.RemoveExcludedFolder("/old"); },
        [](auto& s) { return s.RemoveCustomExtension(".old"); },
        [](auto& s) { return s.CleanFileContents(); },
        [](auto& s) { return s.CleanFolderContents(); },
    };
}

TEST(DBContextServiceTests, TextFileInPlaceOfTheDatabaseFailsEveryCallClearly) {
    ScopedDataDir dir;
    const std::string text = "notes, not a database\n";
    dir.Dir().Write("data.db", text);
    DBContextService service;
    LogCapture log;

    // A failed migration does not throw. It logs the error and then a notice, and the caller goes
    // on with a service whose calls fail one by one.
    service.MigrateDB();
    auto lines = log.Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("[Error] file is not a database"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("[Information] Migration failed"), std::string::npos) << lines[1];

    auto writes = AllWrites();
    for (auto& write : writes) EXPECT_FALSE(write(service));
    // The extra one is the migration's error, still in the same capture. The settings update
    // further down adds one more, because it too logs its failure and does not throw.
    EXPECT_EQ(log.Errors().size(), 1 + writes.size());
    for (const auto& e : log.Errors()) EXPECT_EQ(e, "file is not a database");

    EXPECT_THROW(service.GetFileContentModels(), SQLite::Exception);
    EXPECT_THROW(service.GetFolderContentModels(), SQLite::Exception);
    EXPECT_THROW(service.GetExcludedFolders(), SQLite::Exception);
    EXPECT_THROW(service.GetCustomExtensions(), SQLite::Exception);
    EXPECT_THROW(service.JQSettings(), SQLite::Exception);
    service.UpdateSettings(SettingsModel {});
    EXPECT_EQ(log.Errors().size(), 2 + writes.size());
    // None of the failed calls may have replaced or extended the file, which could be something
    // the user wants to keep.
    EXPECT_EQ(Velmora::Tests::ReadFile(dir.Dir().Path() / "data.db"), text);
}

TEST(DBContextServiceTests, ReadOnlyDatabaseRefusesWritesAndStillReads) {
    ScopedDataDir dir;
    DBContextService service;
    service.MigrateDB();
    // The records have to be stored before the file becomes read-only, so that the later reads
    // have something to find.
    std::vector<FileContentModel> files {File("/old")};
    ASSERT_TRUE(service.AddFiles(files));
    ExcludeFolderModel excluded;
    excluded.ExcludeFolderPath = "/old";
    ASSERT_TRUE(service.AddExcludedFolder(excluded));
    ReadOnlyFile readOnly(DbPath(dir));
    if (!readOnly.ReadOnly()) GTEST_SKIP() << "cannot make a file read-only here";

    LogCapture log;
    auto writes = AllWrites();
    for (auto& write : writes) EXPECT_FALSE(write(service));
    auto errors = log.Errors();
    EXPECT_EQ(errors.size(), writes.size());
    // No folder or extension named "old" was stored, yet those removals report the read-only
    // database too, and not a record that was not found.
    for (const auto& e : errors) EXPECT_EQ(e, "attempt to write a readonly database");

    ASSERT_EQ(service.GetFileContentModels().size(), 1u);
    ASSERT_EQ(service.GetExcludedFolders().size(), 1u);
    EXPECT_TRUE(service.GetCustomExtensions().empty());
    // Caught by hand so that the message can be checked as well as the type. FAIL returns from the
    // test and does not throw, so the handler below cannot swallow it.
    try {
        service.JQSettings(); // has to create the row
        FAIL() << "the settings read should fail";
    } catch (const SQLite::Exception& e) {
        EXPECT_STREQ(e.what(), "attempt to write a readonly database");
    }
}

} // namespace
