/*
 * Runs the storage context against files on disk and checks how it brings them to the current
 * schema. A test prepares data.db in some state, lets a context list and apply its pending
 * migrations, then usually looks at the file through a plain SQLite connection, so the result does
 * not rest on the context's own view. The __EFMigrationsHistory table links the two sides: a
 * migration counts as applied when its id is there. The data directory has to be set up before the
 * context, which finds data.db inside it.
 */
#include "DataModel/Context/StorageContext.h"
#include "DataModel/Migrations/Migration.h"
#include "Support/TestSupport.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

using Velmora::DataModel::Context::StorageContext;
using Velmora::DataModel::Migrations::Migration;
using Velmora::Tests::ScopedDataDir;

namespace {

// Oldest first, the order in which migrations are applied and recorded. The tests rely on
// positions: a fixture with two migrations leaves AllIds[2] and AllIds[3] pending.
const char* const AllIds[] = {"20230501155839_freshSchema", "20230521063415_modifiedDateColumnAdded",
                              "20230831063938_ThemeColumnAdded", "20250922132026_scanType_simHashColumnAdded"};

// The stored DDL of a current database, as SQLite keeps it after the added columns.
const std::vector<std::pair<std::string, std::string>> CurrentSchema = {
    {"CustomExtensionModels", R"(CREATE TABLE "CustomExtensionModels" (
    "ID" INTEGER NOT NULL CONSTRAINT "PK_CustomExtensionModels" PRIMARY KEY AUTOINCREMENT,
    "Extension" TEXT NULL
))"},
    {"ExcludeFolderModels", R"(CREATE TABLE "ExcludeFolderModels" (
    "ID" INTEGER NOT NULL CONSTRAINT "PK_ExcludeFolderModels" PRIMARY KEY AUTOINCREMENT,
    "ExcludeFolderPath" TEXT NULL
))"},
    {"FileContentModels", R"(CREATE TABLE "FileContentModels" (
    "ID" INTEGER NOT NULL CONSTRAINT "PK_FileContentModels" PRIMARY KEY AUTOINCREMENT,
    "FileSize" INTEGER NOT NULL,
    "AccessKey" TEXT NULL,
    "Name" TEXT NULL,
    "CreatedDate" TEXT NULL,
    "CreatedDateStamp" TEXT NOT NULL,
    "Path" TEXT NULL,
    "Hash" INTEGER NOT NULL,
    "NSHash" TEXT NULL
, "ModifiedDate" TEXT NULL, "ModifiedDateStamp" TEXT NOT NULL DEFAULT '0001-01-01 00:00:00+00:00', "SimHash" INTEGER NOT NULL DEFAULT 0))"},
    {"FolderContentModels", R"(CREATE TABLE "FolderContentModels" (
    "ID" INTEGER NOT NULL CONSTRAINT "PK_FolderContentModels" PRIMARY KEY AUTOINCREMENT,
    "AccessKey" TEXT NULL,
    "Name" TEXT NULL,
    "CreatedDate" TEXT NULL,
    "Path" TEXT NULL,
    "FileCount" INTEGER NOT NULL
))"},
    {"Settings", R"(CREATE TABLE "Settings" (
    "ID" INTEGER NOT NULL CONSTRAINT "PK_Settings" PRIMARY KEY AUTOINCREMENT,
    "Deletion" INTEGER NOT NULL,
    "DuplicatesSelection" INTEGER NOT NULL,
    "FolderSelectionMode" INTEGER NOT NULL,
    "ScanAlgorithmType" INTEGER NOT NULL,
    "DeletionPromptMode" INTEGER NOT NULL,
    "SortMethodType" INTEGER NOT NULL,
    "ExcludeFileSizeFilter" INTEGER NOT NULL
, "JQTheme" INTEGER NOT NULL DEFAULT 0, "ScanServiceType" INTEGER NOT NULL DEFAULT 0))"},
    {"__EFMigrationsHistory", R"(CREATE TABLE "__EFMigrationsHistory" (
    "MigrationId" TEXT NOT NULL CONSTRAINT "PK___EFMigrationsHistory" PRIMARY KEY,
    "ProductVersion" TEXT NOT NULL
))"},
    {"sqlite_sequence", "CREATE TABLE sqlite_sequence(name,seq)"},
};

// Reads back the DDL text that SQLite stores, so a comparison covers spacing and quotes too.
// Automatic indexes, such as the one behind a TEXT primary key, have no sql and are left out.
// Names sort by byte value: capitals, then the underscore of __EFMigrationsHistory, then
// sqlite_sequence, which SQLite adds itself once a table uses AUTOINCREMENT.
std::vector<std::pair<std::string, std::string>> Schema(SQLite::Database& db) {
    std::vector<std::pair<std::string, std::string>> rows;
    SQLite::Statement q(db, "SELECT name, sql FROM sqlite_master WHERE sql IS NOT NULL ORDER BY name");
    while (q.executeStep()) rows.emplace_back(q.getColumn(0).getString(), q.getColumn(1).getString());
    return rows;
}

// Sorted by rowid, which here follows insertion, and not by id, so the result shows when a row was
// added: an id from 1999 inserted third stays third.
std::vector<std::pair<std::string, std::string>> History(SQLite::Database& db) {
    std::vector<std::pair<std::string, std::string>> rows;
    SQLite::Statement q(db, "SELECT MigrationId, ProductVersion FROM __EFMigrationsHistory ORDER BY rowid");
    while (q.executeStep()) rows.emplace_back(q.getColumn(0).getString(), q.getColumn(1).getString());
    return rows;
}

std::string JournalMode(SQLite::Database& db) { return db.execAndGet("PRAGMA journal_mode").getString(); }

// A database as an older version of the application left it: the first `count` migrations
// applied with their own statements, in the default rollback-journal mode.
void BuildFixture(const std::string& path, std::size_t count) {
    SQLite::Database db(path, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    // Has to match the text in CurrentSchema exactly, because the schema comparison reads this
    // table back too.
    db.exec(R"(CREATE TABLE "__EFMigrationsHistory" (
    "MigrationId" TEXT NOT NULL CONSTRAINT "PK___EFMigrationsHistory" PRIMARY KEY,
    "ProductVersion" TEXT NOT NULL
);)");
    for (std::size_t i = 0; i < count; ++i) {
        const auto* m = Migration::All()[i];
        // Each statement commits on its own, since no transaction is open here, and the id is
        // recorded only after its statements ran.
        for (const auto& sql : m->Up()) db.exec(sql);
        SQLite::Statement h(db, "INSERT INTO __EFMigrationsHistory VALUES (?, '3.1.32')");
        h.bind(1, m->Id());
        h.exec();
    }
}

TEST(StorageContextTests, FreshMigrateCreatesCurrentSchemaInWalMode) {
    ScopedDataDir dir;
    auto path = dir.Dir().Path() / "data.db";
    {
        StorageContext context;
        EXPECT_EQ(context.DatabasePath(), path.string());
        EXPECT_FALSE(context.DatabaseExists());
        // A missing file counts as a database with no history, so all four are pending.
        auto pending = context.GetPendingMigrations();
        EXPECT_EQ(pending, std::vector<std::string>(std::begin(AllIds), std::end(AllIds)));
        EXPECT_FALSE(std::filesystem::exists(path)); // asking does not create the file
        context.Migrate();
        EXPECT_TRUE(context.GetPendingMigrations().empty());
    }
    SQLite::Database db(path.string());
    EXPECT_EQ(JournalMode(db), "wal");
    EXPECT_EQ(Schema(db), CurrentSchema);
    auto history = History(db);
    ASSERT_EQ(history.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(history[i].first, AllIds[i]);
        EXPECT_EQ(history[i].second, "3.1.32");
    }
}

TEST(StorageContextTests, OlderDatabaseIsBroughtToCurrentKeepingRows) {
    ScopedDataDir dir;
    auto path = (dir.Dir().Path() / "data.db").string();
    BuildFixture(path, 2);
    {
        SQLite::Database db(path, SQLite::OPEN_READWRITE);
        // An id that no known migration has must be left alone: it is neither an error nor
        // pending, and its row has to survive.
        db.exec("INSERT INTO __EFMigrationsHistory VALUES ('19990101000000_unknownToThisVersion', '2.0.0')");
        // The values are nonzero, so they cannot be confused with the default 0 that the added
        // columns give to old rows.
        db.exec("INSERT INTO Settings (Deletion, DuplicatesSelection, FolderSelectionMode, ScanAlgorithmType, "
                "DeletionPromptMode, SortMethodType, ExcludeFileSizeFilter) VALUES (1, 1, 1, 3, 1, 1, 4)");
        db.exec("INSERT INTO FileContentModels (FileSize, Name, CreatedDateStamp, Path, Hash) "
                "VALUES (10, 'a.txt', '2024-03-05 14:07:09.5+01:00', '/a.txt', -1)");
        db.exec("INSERT INTO FileContentModels (FileSize, Name, CreatedDateStamp, Path, Hash) "
                "VALUES (20, 'b.txt', '2024-03-05 14:07:09+01:00', '/b.txt', 20)");
        // Row 1 goes, which leaves a gap: b.txt must still have ID 2 afterwards, so rows may not
        // be renumbered.
        db.exec("DELETE FROM FileContentModels WHERE ID = 1");
    }

    StorageContext context;
    EXPECT_EQ(context.GetPendingMigrations(), (std::vector<std::string> {AllIds[2], AllIds[3]}));
    context.Migrate();

    SQLite::Database db(path, SQLite::OPEN_READWRITE);
    EXPECT_EQ(JournalMode(db), "delete"); // an existing file keeps its journal mode
    EXPECT_EQ(Schema(db), CurrentSchema);
    EXPECT_EQ(History(db), (std::vector<std::pair<std::string, std::string>> {
                               {AllIds[0], "3.1.32"},
                               {AllIds[1], "3.1.32"},
                               {"19990101000000_unknownToThisVersion", "2.0.0"},
                               {AllIds[2], "3.1.32"},
                               {AllIds[3], "3.1.32"},
                           }));
    SQLite::Statement s(db, "SELECT ID, Deletion, DuplicatesSelection, FolderSelectionMode, ScanAlgorithmType, "
                            "DeletionPromptMode, SortMethodType, ExcludeFileSizeFilter, JQTheme, ScanServiceType "
                            "FROM Settings");
    ASSERT_TRUE(s.executeStep());
    std::vector<int> settings;
    for (int i = 0; i < 10; ++i) settings.push_back(s.getColumn(i).getInt());
    EXPECT_EQ(settings, (std::vector<int> {1, 1, 1, 1, 3, 1, 1, 4, 0, 0}));
    EXPECT_FALSE(s.executeStep());

    SQLite::Statement f(db, "SELECT ID, FileSize, Path, Hash, ModifiedDate IS NULL, ModifiedDateStamp, SimHash "
                            "FROM FileContentModels");
    ASSERT_TRUE(f.executeStep());
    EXPECT_EQ(f.getColumn(0).getInt(), 2);
    EXPECT_EQ(f.getColumn(1).getInt64(), 20);
    EXPECT_EQ(f.getColumn(2).getString(), "/b.txt");
    EXPECT_EQ(f.getColumn(3).getInt64(), 20);
    EXPECT_EQ(f.getColumn(4).getInt(), 1);
    // The insert did not name this column, so its NOT NULL default filled it; the same goes for
    // SimHash below.
    EXPECT_EQ(f.getColumn(5).getString(), "0001-01-01 00:00:00+00:00");
    EXPECT_EQ(f.getColumn(6).getInt64(), 0);
    EXPECT_FALSE(f.executeStep());
    // The key sequence carried over: the next row continues after the deleted key 1 and 2.
    db.exec("INSERT INTO FileContentModels (FileSize, CreatedDateStamp, Hash) VALUES (1, 'x', 0)");
    EXPECT_EQ(db.getLastInsertRowid(), 3);
}

TEST(StorageContextTests, CurrentDatabaseIsNotTouched) {
    ScopedDataDir dir;
    auto path = (dir.Dir().Path() / "data.db").string();
    BuildFixture(path, 4);
    // This connection has to stay open across the migration: data_version can be compared only
    // within one connection, and it moves only when some other connection commits.
    SQLite::Database db(path, SQLite::OPEN_READWRITE);
    db.exec("INSERT INTO __EFMigrationsHistory VALUES ('29990101000000_fromALaterVersion', '9.0.0')");
    auto before = db.execAndGet("PRAGMA data_version").getInt();
    auto schemaBefore = db.execAndGet("PRAGMA schema_version").getInt();

    StorageContext context;
    EXPECT_TRUE(context.GetPendingMigrations().empty());
    context.Migrate();

    EXPECT_EQ(db.execAndGet("PRAGMA data_version").getInt(), before); // no other connection wrote
    EXPECT_EQ(db.execAndGet("PRAGMA schema_version").getInt(), schemaBefore);
    EXPECT_EQ(History(db).size(), 5u);
    EXPECT_EQ(JournalMode(db), "delete");
}

TEST(StorageContextTests, EmptyFileWithoutHistoryKeepsItsJournalMode) {
    ScopedDataDir dir;
    // SQLite takes a zero-byte file for an empty database, so nothing is refused and all four
    // migrations are pending. Unlike the missing file of the fresh test, this one already exists,
    // and Migrate leaves it in SQLite's default mode instead of WAL.
    auto path = dir.Dir().Write("data.db", "");
    StorageContext context;
    EXPECT_EQ(context.GetPendingMigrations().size(), 4u);
    context.Migrate();
    SQLite::Database db(path.string());
    EXPECT_EQ(JournalMode(db), "delete");
    EXPECT_EQ(Schema(db), CurrentSchema);
}

TEST(StorageContextTests, FailedMigrationRollsBackOnlyItself) {
    ScopedDataDir dir;
    auto path = (dir.Dir().Path() / "data.db").string();
    BuildFixture(path, 2);
    {
        // The last migration's second statement will meet a column of that name already.
        SQLite::Database db(path, SQLite::OPEN_READWRITE);
        // The history still says two, so the third migration runs and succeeds, and the fourth
        // adds ScanServiceType before it hits this column.
        db.exec(R"(ALTER TABLE "FileContentModels" ADD "SimHash" INTEGER NULL;)");
    }
    {
        StorageContext context;
        // A try block instead of EXPECT_THROW, because the message has to be checked. FAIL returns
        // from the test rather than throwing, so the handler does not catch it.
        try {
            context.Migrate();
            FAIL() << "the migration should fail";
        } catch (const SQLite::Exception& e) {
            EXPECT_NE(std::string(e.what()).find("duplicate column name: SimHash"), std::string::npos) << e.what();
        }
    }
    SQLite::Database db(path);
    auto history = History(db);
    // Two rows from the fixture plus the third migration, which was committed before the fourth
    // failed. The assert guards the index below.
    ASSERT_EQ(history.size(), 3u);
    EXPECT_EQ(history[2].first, AllIds[2]);
    // The first statement of the failed migration was undone with it.
    EXPECT_EQ(db.execAndGet("SELECT COUNT(*) FROM pragma_table_info('Settings') WHERE name = 'ScanServiceType'").getInt(), 0);
    EXPECT_EQ(db.execAndGet("SELECT COUNT(*) FROM pragma_table_info('Settings') WHERE name = 'JQTheme'").getInt(), 1);

    // A new context reads the same state from the file, so a retry begins at the fourth migration
    // and does not run the third twice.
    StorageContext again;
    EXPECT_EQ(again.GetPendingMigrations(), std::vector<std::string> {AllIds[3]});
}

TEST(StorageContextTests, NotADatabaseFailsClearly) {
    ScopedDataDir dir;
    dir.Dir().Write("data.db", "This is a plain text file, not a database.\n");
    StorageContext context;
    // Constructing the context does not fail: SQLite reads a file's header when it first needs the
    // content, so the error comes out of these calls.
    EXPECT_THROW(context.GetPendingMigrations(), SQLite::Exception);
    EXPECT_THROW(context.Migrate(), SQLite::Exception);
    EXPECT_EQ(Velmora::Tests::ReadFile(dir.Dir().Path() / "data.db"), "This is a plain text file, not a database.\n");
}

} // namespace

// A context keeps its connection for its whole life: data.db changing mode in the middle of
// a batch neither frees the connection under its transaction nor splits the batch.
TEST(StorageContextTests, AFileChangeInsideOneContextKeepsItsTransactionWhole) {
    ScopedDataDir dir;
    auto path = (dir.Dir().Path() / "data.db").string();
    { StorageContext().Migrate(); }
    {
        StorageContext context;
        // Declared after the context, so it is destroyed before the connection it refers to.
        // Without the commit below, its destructor would roll the inserts back.
        SQLite::Transaction transaction(context.Database());
        for (int i = 0; i < 3; ++i) {
            // The same text is asked for in each round and returned by reference, so the context
            // owns the statement. It has to come back ready for binding, since SQLite refuses to
            // bind one that was stepped and not reset.
            auto& insert = context.Statement("INSERT INTO \"ExcludeFolderModels\" (\"ExcludeFolderPath\") VALUES (?)");
            insert.bind(1, "/f" + std::to_string(i));
            insert.exec();
            // Done after the first insert only, so two more inserts follow the change and must
            // land in the same transaction. Taking away others_read alters the file's metadata but
            // neither its content nor the owner's access.
            if (i == 0) std::filesystem::permissions(path, std::filesystem::perms::others_read, std::filesystem::perm_options::remove);
            // Still the connection that holds the open transaction.
            EXPECT_EQ(::sqlite3_get_autocommit(context.Database().getHandle()), 0);
        }
        transaction.commit();
    }
    SQLite::Database db(path, SQLite::OPEN_READONLY);
    EXPECT_EQ(db.execAndGet("SELECT COUNT(*) FROM \"ExcludeFolderModels\"").getInt(), 3);
}
