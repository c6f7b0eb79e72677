#pragma once
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Velmora::DataModel::Context {

// The way into the application database "data.db" in the local folder, for one operation.
//
// The SQLite connection behind it is kept open per thread and reused while the file at the
// path stays the same file with the same permissions, so a context is cheap to make. Every
// statement runs in its own transaction unless the caller opens one, so each use sees the
// database as it is now. Destroying the context resets the statements it handed out and
// rolls back a transaction left open, so a failed use leaves nothing behind for the next.
// Use one context at a time per thread. Failures are thrown as SQLite::Exception; nothing
// is logged here.
class StorageContext {
public:
    static constexpr const char* DatabaseFileName = "data.db";
    static constexpr const char* HistoryTableName = "__EFMigrationsHistory";
    static constexpr const char* ProductVersion = "3.1.32";

    // data.db in the local folder as it is now.
    StorageContext();
    explicit StorageContext(std::string databasePath);
    ~StorageContext();
    StorageContext(const StorageContext&) = delete;
    StorageContext& operator=(const StorageContext&) = delete;

    const std::string& DatabasePath() const { return path_; }
    bool DatabaseExists() const;

    // The connection; opening it creates an empty file when none exists.
    SQLite::Database& Database();
    // A prepared statement of the connection for this text, reset and with no bindings.
    SQLite::Statement& Statement(const std::string& sql);

    // Identifiers of the application's migrations missing from the history table, in
    // identifier order; all of them when there is no database or no history table.
    std::vector<std::string> GetPendingMigrations();
    // Applies every pending migration, each in its own transaction with its history row.
    // A failure rolls back that migration only and is thrown.
    void Migrate();

    // How long this context's statements waited, in all, for a lock another process held.
    // A wait gives up after 5 s with SQLite's busy error.
    std::int64_t LockWaitMilliseconds() const;
    // Closes this thread's connection, so a file renamed next is no longer held by it.
    static void CloseConnection();

    // Commits copy the write-ahead log into the database file on a worker, never in the
    // writer, unless the log has grown past its cap. While a DeferredCheckpoints lives, this
    // thread's commits leave the log uncopied until half the cap is (a worker then copies
    // it), so a long run of writes does not wait for the disk every few megabytes; and a log
    // that starts again from its beginning meanwhile is written over in place, not cut back.
    class DeferredCheckpoints {
    public:
        DeferredCheckpoints();
        ~DeferredCheckpoints();
        DeferredCheckpoints(const DeferredCheckpoints&) = delete;
        DeferredCheckpoints& operator=(const DeferredCheckpoints&) = delete;
    };
    // Has a worker copy what the log holds now (what such a run of writes left).
    void CopyLogSoon();
    // A test seam: how many uncopied log pages have a worker copy them after a commit, and
    // how long the log may grow before the writer copies it itself; 0 for the usual values.
    static void SetCheckpointPages(int worker, int writer);

    // While one lives, this thread is told just before (true) and after (false) one of its
    // commits copies the log into the database file itself, which waits for the disk for a
    // while: a writer fed from a queue lets whoever fills it run on meanwhile. A copy that
    // took the whole log ends only with the next commit, which starts the log again from its
    // beginning and waits for the disk too. The listener must not use the store.
    class LogCopyListener {
    public:
        explicit LogCopyListener(std::function<void(bool copying)> listener);
        ~LogCopyListener();
        LogCopyListener(const LogCopyListener&) = delete;
        LogCopyListener& operator=(const LogCopyListener&) = delete;
        // Passes the news on; what the listener throws is dropped.
        void Tell(bool copying) noexcept;

    private:
        std::function<void(bool)> listener_;
        LogCopyListener* outer_;
    };
    // A test seam: called on the writer's thread while it copies the log itself (after its
    // listener heard of it), so a test can hold the copy. Empty to remove it.
    static void SetLogCopyHook(std::function<void()> hook);

    // A test seam: called before each write of the storage service; it may throw to stand
    // in for a full drive or a store that stops accepting writes. Empty to remove it.
    static void SetWriteHook(std::function<void()> hook);
    static void BeforeWrite();

private:
    bool HistoryTableExists();
    std::vector<std::string> AppliedMigrations();

    std::string path_;
    // Whether db_ is still this thread's open connection.
    bool UsesCurrentConnection() const;

    SQLite::Database* db_ = nullptr;
    std::uint64_t generation_ = 0; // the thread's connection number db_ belongs to
    std::vector<SQLite::Statement*> handedOut_;
    std::int64_t waitedAtStart_ = 0; // the thread's wait total when this context began
};

} // namespace Velmora::DataModel::Context
