#include "DataModel/Context/StorageContext.h"

#include "DataModel/Migrations/Migration.h"
#include "Platform/Async/WorkerPool.h"
#include "Platform/LocalFolder.h"

#include <SQLiteCpp/Transaction.h>
#include <sqlite3.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <unordered_map>
#include <utility>

namespace Velmora::DataModel::Context {

namespace {

// What makes a reused connection still right for the file at its path: the same file
// (device and inode; an open connection keeps its inode from being reused) with the same
// permissions and immutable flag, so a file replaced or made read-only gets a new connection.
struct FileIdentity {
    std::uint64_t Device = 0;
    std::uint64_t Inode = 0;
    std::uint32_t Mode = 0;
    bool Immutable = false;
    bool operator==(const FileIdentity&) const = default;
};

std::optional<FileIdentity> Identify(const std::string& path) {
    struct statx st {};
    if (::statx(AT_FDCWD, path.c_str(), 0, STATX_INO | STATX_MODE, &st) != 0) return std::nullopt;
    FileIdentity id;
    id.Device = (static_cast<std::uint64_t>(st.stx_dev_major) << 32) | st.stx_dev_minor;
    id.Inode = st.stx_ino;
    id.Mode = st.stx_mode;
    id.Immutable = (st.stx_attributes_mask & STATX_ATTR_IMMUTABLE) && (st.stx_attributes & STATX_ATTR_IMMUTABLE);
    return id;
}

struct CachedConnection {
    std::string Path;
    FileIdentity Identity;
    std::unique_ptr<SQLite::Database> Db;
    std::unordered_map<std::string, std::unique_ptr<SQLite::Statement>> Statements;
    // Counts the connections this thread opened. A context remembers the one it used; a
    // new connection may reuse the freed address of the old one, its number never.
    std::uint64_t Generation = 0;

    void Close() {
        Statements.clear(); // statements go before their connection
        Db.reset();
    }
};

thread_local CachedConnection t_connection;
// Milliseconds this thread's statements have waited for other processes' locks.
thread_local std::int64_t t_lockWaitMs = 0;

constexpr int LockWaitLimitMs = 5000;

// Waits for a lock in growing steps up to the limit, counting the time waited.
int OnBusy(void*, int attempt) {
    static constexpr int Steps[] = {1, 2, 5, 10, 15, 20, 25, 25, 25, 50, 50, 100};
    constexpr int StepCount = static_cast<int>(sizeof(Steps) / sizeof(Steps[0]));
    int waited = 0;
    for (int i = 0; i < attempt; ++i) waited += Steps[i < StepCount ? i : StepCount - 1];
    if (waited >= LockWaitLimitMs) return 0;
    const int step = std::min(Steps[attempt < StepCount ? attempt : StepCount - 1], LockWaitLimitMs - waited);
    ::sqlite3_sleep(step);
    t_lockWaitMs += step;
    return 1;
}

// A test's hook, set and taken under its own lock so a store thread may call it while a
// test replaces it.
class Hook {
public:
    void Set(std::function<void()> work) {
        std::lock_guard lock(mutex_);
        work_ = std::move(work);
    }
    std::function<void()> Get() {
        std::lock_guard lock(mutex_);
        return work_;
    }

private:
    std::mutex mutex_;
    std::function<void()> work_;
};
Hook& WriteHook() {
    static Hook hook;
    return hook;
}

// Checkpoints: copying the log's pages into the database file waits for the disk twice (the
// log, then the file). SQLite does it in the committing writer whenever the log holds 1000
// pages, which made a scan's store wait for the disk every 4 MB of records. Here a commit
// that leaves enough pages uncopied has a worker copy them while writers and readers go on.
// A thread that writes many records in a row (a scan's store) leaves them until they are
// read back or half the log's cap is uncopied; only a log grown past its cap is copied by
// the writer itself.
struct CheckpointState {
    bool Pending = false;          // a worker's checkpoint is queued or running
    bool Again = false;            // asked for while one ran: it copies again once done
    int LogFrames = 0;             // the log's length after the last commit
    int CopiedFrames = 0;          // how many of the log's pages are in the file by now
    std::uint64_t Generation = 0;  // counts the times the log started again from its beginning
};
struct Checkpoints {
    std::mutex Mutex;
    std::condition_variable WorkerDone;
    std::unordered_map<std::string, CheckpointState> ByPath;
};
Checkpoints& CheckpointStates() {
    // Never destroyed: a worker's checkpoint may still be running when the program ends.
    static auto* states = new Checkpoints;
    return *states;
}
constexpr int DefaultWorkerCheckpointPages = 1000;
constexpr int DefaultWriterCheckpointPages = 65536; // 256 MB of log
std::atomic<int> g_workerCheckpointPages {DefaultWorkerCheckpointPages};
std::atomic<int> g_writerCheckpointPages {DefaultWriterCheckpointPages};
thread_local int t_deferredCheckpoints = 0;
thread_local StorageContext::LogCopyListener* t_logCopyListener = nullptr;
// The listener told of a copy that left the whole log in the file: the next commit starts the
// log again from its beginning and waits for the disk once more (the new header is synced),
// so the listener hears of the copy's end only once that commit is done.
thread_local StorageContext::LogCopyListener* t_restartAwaited = nullptr;
// The log is cut back to this whenever it starts again from its beginning; not while a long
// run of writes goes on (cutting a log of hundreds of megabytes takes the writer most of a
// second on a busy disk), so then the log is written over in place and cut at a later start.
constexpr const char* LogSizeLimitSql = "PRAGMA journal_size_limit = 4194304";
constexpr const char* NoLogSizeLimitSql = "PRAGMA journal_size_limit = -1";

Hook& LogCopyHook() {
    static Hook hook;
    return hook;
}

void CheckpointOnWorker(const std::string& path, std::uint64_t generation) {
    for (;;) {
        int copied = -1;
        try {
            // A connection of its own that never makes a file: the store may be gone by now.
            SQLite::Database db(path, SQLite::OPEN_READWRITE | SQLite::OPEN_NOMUTEX);
            // The connection finds the log at its first read.
            db.execAndGet("PRAGMA schema_version");
            ::sqlite3_wal_checkpoint_v2(db.getHandle(), nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, &copied);
        } catch (...) {
            // The next commit asks again; pages not copied yet are read from the log meanwhile.
        }
        auto& states = CheckpointStates();
        std::lock_guard lock(states.Mutex);
        auto& state = states.ByPath[path];
        // A count of a log that has started again since says nothing about the new one.
        if (state.Generation == generation && copied > state.CopiedFrames) state.CopiedFrames = copied;
        if (!state.Again) {
            state.Pending = false;
            states.WorkerDone.notify_all();
            return;
        }
        state.Again = false;
        generation = state.Generation;
    }
}

// Has a worker copy the log when at least `pages` of it are uncopied (any page when 0) and
// no worker is at it yet.
void CheckpointOnWorkerIfDue(const std::string& path, int pages) {
    std::uint64_t generation = 0;
    {
        auto& states = CheckpointStates();
        std::lock_guard lock(states.Mutex);
        auto& state = states.ByPath[path];
        if (pages > 0 && state.LogFrames - state.CopiedFrames < pages) return;
        if (state.Pending) {
            // What was written after the running checkpoint began is copied too.
            if (pages == 0) state.Again = true;
            return;
        }
        state.Pending = true;
        generation = state.Generation;
    }
    // A job the pool drops as the program ends must not leave a writer waiting for it.
    struct Dropped {
        std::string Path;
        bool Ran = false;
        ~Dropped() {
            if (Ran) return;
            auto& states = CheckpointStates();
            std::lock_guard lock(states.Mutex);
            states.ByPath[Path].Pending = false;
            states.WorkerDone.notify_all();
        }
    };
    auto dropped = std::make_shared<Dropped>();
    dropped->Path = path;
    // An interrupted checkpoint is finished from the log at the next open, so the program
    // need not wait for this one when it ends.
    Platform::WorkerPool::Submit(
        [dropped, generation] {
            dropped->Ran = true;
            CheckpointOnWorker(dropped->Path, generation);
        },
        Platform::WorkerPool::AtExit::MayAbandon);
}

int AfterCommit(void* pathText, sqlite3* db, const char* schema, int logFrames) {
    const std::string& path = *static_cast<const std::string*>(pathText);
    if (auto* awaited = std::exchange(t_restartAwaited, nullptr); awaited && awaited == t_logCopyListener)
        awaited->Tell(false);
    const int cap = g_writerCheckpointPages.load();
    bool pending = false;
    int uncopied = 0;
    std::uint64_t generation = 0;
    {
        auto& states = CheckpointStates();
        std::lock_guard lock(states.Mutex);
        auto& state = states.ByPath[path];
        // A log shorter than it was has started again from its beginning.
        if (logFrames < state.LogFrames) {
            ++state.Generation;
            state.CopiedFrames = 0;
        }
        state.LogFrames = logFrames;
        pending = state.Pending;
        uncopied = logFrames - state.CopiedFrames;
        generation = state.Generation;
    }
    // Left to others, the log would grow without bound: it starts again from its beginning
    // only once all of it is copied, and a worker copying while the writer goes on never
    // catches the pages written meanwhile. Past the cap the writer copies that last little
    // rest itself, and meanwhile has workers copy the bulk again and again without waiting
    // for them; only a log half as long again as its cap has the writer wait for the worker
    // and copy all the rest.
    if (logFrames >= cap) {
        const bool outgrown = logFrames >= cap + cap / 2;
        if (outgrown || (!pending && uncopied <= std::max(1, cap / 64))) {
            int copied = -1;
            struct Told {
                StorageContext::LogCopyListener* listener = t_logCopyListener;
                const int& copied;
                int logFrames;
                Told(const int& copiedFrames, int frames) : copied(copiedFrames), logFrames(frames) {
                    if (listener) listener->Tell(true);
                }
                ~Told() {
                    if (!listener) return;
                    if (copied >= logFrames)
                        t_restartAwaited = listener;
                    else
                        listener->Tell(false);
                }
            } told(copied, logFrames);
            {
                const auto hook = LogCopyHook().Get();
                try {
                    if (hook) hook();
                } catch (...) {
                }
            }
            if (::sqlite3_wal_checkpoint_v2(db, schema, SQLITE_CHECKPOINT_PASSIVE, nullptr, &copied) == SQLITE_BUSY &&
                outgrown) {
                {
                    auto& states = CheckpointStates();
                    std::unique_lock lock(states.Mutex);
                    states.WorkerDone.wait_for(lock, std::chrono::seconds(5), [&] { return !states.ByPath[path].Pending; });
                }
                ::sqlite3_wal_checkpoint_v2(db, schema, SQLITE_CHECKPOINT_PASSIVE, nullptr, &copied);
            }
            auto& states = CheckpointStates();
            std::lock_guard lock(states.Mutex);
            auto& state = states.ByPath[path];
            if (state.Generation == generation && copied > state.CopiedFrames) state.CopiedFrames = copied;
            return SQLITE_OK;
        }
        CheckpointOnWorkerIfDue(path, 1);
        return SQLITE_OK;
    }
    // Long runs of writes (a very large scan) have a worker copy the first half of the cap
    // meanwhile, so the log seldom reaches its cap with much uncopied.
    CheckpointOnWorkerIfDue(path, t_deferredCheckpoints == 0 ? g_workerCheckpointPages.load() : cap / 2);
    return SQLITE_OK;
}

SQLite::Database& Acquire(const std::string& path) {
    auto& c = t_connection;
    auto identity = Identify(path);
    if (c.Db && c.Path == path && identity && *identity == c.Identity) return *c.Db;
    c.Close();
    // SQLite's count of the memory it holds takes a process-wide lock at every allocation;
    // nothing reads it. This only takes effect before SQLite's first use.
    static std::once_flag untracked;
    std::call_once(untracked, [] { ::sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0); });
    // A connection serves its own thread only, so it needs no lock of its own.
    auto db = std::make_unique<SQLite::Database>(path, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE | SQLite::OPEN_NOMUTEX);
    ::sqlite3_busy_handler(db->getHandle(), OnBusy, nullptr);
    c.Path = path;
    // The log is cut back to a few megabytes whenever it starts again from its beginning.
    db->exec(LogSizeLimitSql);
    // Every thread that touches the store keeps a connection, each with its page cache: the
    // store is written in appends and read in whole passes, which a small cache serves as well.
    db->exec("PRAGMA cache_size = -512");
    ::sqlite3_wal_hook(db->getHandle(), AfterCommit, &c.Path);
    c.Identity = Identify(path).value_or(FileIdentity {});
    c.Db = std::move(db);
    ++c.Generation;
    return *c.Db;
}

} // namespace

StorageContext::StorageContext()
    : path_(Platform::LocalFolder::Combine(DatabaseFileName)), waitedAtStart_(t_lockWaitMs) {}

StorageContext::StorageContext(std::string databasePath) : path_(std::move(databasePath)), waitedAtStart_(t_lockWaitMs) {}

StorageContext::DeferredCheckpoints::DeferredCheckpoints() {
    if (t_deferredCheckpoints++ == 0 && t_connection.Db)
        ::sqlite3_exec(t_connection.Db->getHandle(), NoLogSizeLimitSql, nullptr, nullptr, nullptr);
}
StorageContext::DeferredCheckpoints::~DeferredCheckpoints() {
    if (--t_deferredCheckpoints == 0 && t_connection.Db)
        ::sqlite3_exec(t_connection.Db->getHandle(), LogSizeLimitSql, nullptr, nullptr, nullptr);
}

StorageContext::LogCopyListener::LogCopyListener(std::function<void(bool copying)> listener)
    : listener_(std::move(listener)), outer_(t_logCopyListener) {
    t_logCopyListener = this;
}
StorageContext::LogCopyListener::~LogCopyListener() {
    if (t_restartAwaited == this) {
        t_restartAwaited = nullptr;
        Tell(false);
    }
    t_logCopyListener = outer_;
}

void StorageContext::LogCopyListener::Tell(bool copying) noexcept {
    try {
        if (listener_) listener_(copying);
    } catch (...) {
        // What the listener does is no part of the commit.
    }
}

void StorageContext::SetLogCopyHook(std::function<void()> hook) { LogCopyHook().Set(std::move(hook)); }

void StorageContext::CopyLogSoon() { CheckpointOnWorkerIfDue(path_, 0); }

void StorageContext::SetCheckpointPages(int worker, int writer) {
    g_workerCheckpointPages = worker > 0 ? worker : DefaultWorkerCheckpointPages;
    g_writerCheckpointPages = writer > 0 ? writer : DefaultWriterCheckpointPages;
}

std::int64_t StorageContext::LockWaitMilliseconds() const { return t_lockWaitMs - waitedAtStart_; }

void StorageContext::CloseConnection() { t_connection.Close(); }

void StorageContext::SetWriteHook(std::function<void()> hook) { WriteHook().Set(std::move(hook)); }

void StorageContext::BeforeWrite() {
    if (const auto hook = WriteHook().Get()) hook();
}

StorageContext::~StorageContext() {
    // Statements of a connection that was replaced meanwhile went with it.
    if (!UsesCurrentConnection()) return;
    for (auto* s : handedOut_) s->tryReset();
    if (!::sqlite3_get_autocommit(db_->getHandle())) {
        ::sqlite3_exec(db_->getHandle(), "ROLLBACK", nullptr, nullptr, nullptr);
    }
}

bool StorageContext::UsesCurrentConnection() const {
    return db_ && t_connection.Db && t_connection.Generation == generation_;
}

bool StorageContext::DatabaseExists() const { return Identify(path_).has_value(); }

SQLite::Database& StorageContext::Database() {
    // The file is checked once per context: swapping the connection under a context's open
    // transaction would free it while in use and split its writes.
    if (UsesCurrentConnection()) return *db_;
    auto& db = Acquire(path_);
    handedOut_.clear(); // an earlier connection took its statements along
    db_ = &db;
    generation_ = t_connection.Generation;
    return db;
}

SQLite::Statement& StorageContext::Statement(const std::string& sql) {
    auto& db = Database();
    auto& slot = t_connection.Statements[sql];
    if (!slot) {
        try {
            slot = std::make_unique<SQLite::Statement>(db, sql);
        } catch (...) {
            t_connection.Statements.erase(sql);
            throw;
        }
    } else {
        slot->tryReset();
        slot->clearBindings();
    }
    if (std::find(handedOut_.begin(), handedOut_.end(), slot.get()) == handedOut_.end())
        handedOut_.push_back(slot.get());
    return *slot;
}

bool StorageContext::HistoryTableExists() {
    auto& q = Statement("SELECT COUNT(*) FROM \"sqlite_master\" WHERE \"type\" = 'table' AND \"name\" = ?");
    q.bind(1, HistoryTableName);
    q.executeStep();
    bool exists = q.getColumn(0).getInt64() > 0;
    q.tryReset();
    return exists;
}

std::vector<std::string> StorageContext::AppliedMigrations() {
    std::vector<std::string> applied;
    if (!DatabaseExists() || !HistoryTableExists()) return applied;
    auto& q = Statement("SELECT \"MigrationId\" FROM \"__EFMigrationsHistory\" ORDER BY \"MigrationId\"");
    while (q.executeStep()) applied.push_back(q.getColumn(0).getString());
    return applied;
}

std::vector<std::string> StorageContext::GetPendingMigrations() {
    std::set<std::string> applied;
    for (auto& id : AppliedMigrations()) applied.insert(id);
    std::vector<std::string> pending;
    for (const auto* m : Migrations::Migration::All()) {
        if (!applied.contains(m->Id())) pending.push_back(m->Id());
    }
    return pending;
}

void StorageContext::Migrate() {
    bool isNewFile = !DatabaseExists();
    const bool withoutHistory = isNewFile || !HistoryTableExists();
    auto& db = Database();
    // Only a file made here switches to write-ahead logging; an existing one keeps its mode.
    if (isNewFile) db.exec("PRAGMA journal_mode = 'wal';");
    // One commit (one disk sync) for the whole way: a new file takes every migration at once.
    // Each migration is a savepoint of its own, so a failing one is undone alone and the
    // ones before it are kept.
    SQLite::Transaction transaction(db);
    if (withoutHistory) {
        db.exec("CREATE TABLE IF NOT EXISTS \"__EFMigrationsHistory\" (\n"
                "    \"MigrationId\" TEXT NOT NULL CONSTRAINT \"PK___EFMigrationsHistory\" PRIMARY KEY,\n"
                "    \"ProductVersion\" TEXT NOT NULL\n"
                ");");
    }
    auto pending = GetPendingMigrations();
    for (const auto* m : Migrations::Migration::All()) {
        if (std::find(pending.begin(), pending.end(), m->Id()) == pending.end()) continue;
        db.exec("SAVEPOINT \"migration\"");
        try {
            for (const auto& sql : m->Up()) db.exec(sql);
            auto& insert = Statement(
                "INSERT INTO \"__EFMigrationsHistory\" (\"MigrationId\", \"ProductVersion\") VALUES (?, ?)");
            insert.bind(1, m->Id());
            insert.bind(2, ProductVersion);
            insert.exec();
            insert.tryReset();
        } catch (...) {
            // Should SQLite have undone the whole transaction already, nothing is kept: the
            // file is as it was, and the migrations run again at the next start.
            try {
                db.exec("ROLLBACK TO \"migration\"");
                db.exec("RELEASE \"migration\"");
                transaction.commit();
            } catch (...) {
            }
            throw;
        }
        db.exec("RELEASE \"migration\"");
    }
    transaction.commit();
}

} // namespace Velmora::DataModel::Context
