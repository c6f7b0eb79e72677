#include "Services/DBContextService.h"

#include "DataModel/Context/StorageContext.h"
#include "Platform/Async/WorkerPool.h"
#include "Platform/Culture.h"
#include "Platform/DateTimeOffset.h"
#include "Platform/DateTimeText.h"
#include "Platform/LocalFolder.h"
#include "Platform/Log.h"
#include "Platform/Memory.h"
#include "Shared/Constants.h"
#include "Shared/HashMix.h"
#include "Shared/OpenTable.h"
#include "Shared/TextBlocks.h"
#include "Shared/Utility.h"

#include <SQLiteCpp/Transaction.h>
#include <sqlite3.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

namespace Velmora::Services {

using DataModel::Context::StorageContext;
using namespace DataModel::Model;

namespace {

constexpr const char* InsertFileSql =
    R"(INSERT INTO "FileContentModels" ("ID", "FileSize", "AccessKey", "Name", "CreatedDate", "CreatedDateStamp", )"
    R"("Path", "Hash", "NSHash", "ModifiedDate", "ModifiedDateStamp", "SimHash") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?))";
constexpr const char* SelectFilesSql =
    R"(SELECT "ID", "FileSize", "AccessKey", "Name", "CreatedDate", "CreatedDateStamp", "Path", "Hash", "NSHash", )"
    R"("ModifiedDate", "ModifiedDateStamp", "SimHash" FROM "FileContentModels")";
constexpr const char* InsertFolderSql =
    R"(INSERT INTO "FolderContentModels" ("ID", "AccessKey", "Name", "CreatedDate", "Path", "FileCount") )"
    R"(VALUES (?, ?, ?, ?, ?, ?))";
constexpr const char* SelectFoldersSql =
    R"(SELECT "ID", "AccessKey", "Name", "CreatedDate", "Path", "FileCount" FROM "FolderContentModels")";
constexpr const char* InsertExcludedSql = R"(INSERT INTO "ExcludeFolderModels" ("ID", "ExcludeFolderPath") VALUES (?, ?))";
constexpr const char* SelectExcludedSql = R"(SELECT "ID", "ExcludeFolderPath" FROM "ExcludeFolderModels")";
constexpr const char* InsertExtensionSql = R"(INSERT INTO "CustomExtensionModels" ("ID", "Extension") VALUES (?, ?))";
constexpr const char* SelectExtensionsSql = R"(SELECT "ID", "Extension" FROM "CustomExtensionModels")";
constexpr const char* SettingsColumns =
    R"("Deletion", "DuplicatesSelection", "FolderSelectionMode", "ScanServiceType", "ScanAlgorithmType", )"
    R"("DeletionPromptMode", "SortMethodType", "ExcludeFileSizeFilter", "JQTheme")";

// A write with result: false and one error line on any failure. The context is gone before
// the line is written, so an open transaction has been rolled back by then.
// The last failed write, for the pages that must stop when the store stops accepting writes.
std::atomic<std::uint64_t> g_writeFailures {0};
std::mutex g_failureMutex;
DBContextService::StoreFailure g_lastFailure;

void NoteFailure(const std::exception& e) {
    DBContextService::StoreFailure failure;
    failure.Message = e.what();
    if (const auto* sqlite = dynamic_cast<const SQLite::Exception*>(&e)) failure.ErrorCode = sqlite->getErrorCode();
    {
        std::lock_guard lock(g_failureMutex);
        g_lastFailure = failure;
    }
    ++g_writeFailures;
}

// Says in the log when a store call had to wait for another program's lock.
void LogLockWait(const char* operation, const StorageContext& context) {
    if (const auto waited = context.LockWaitMilliseconds(); waited > 0)
        Platform::Log::Warning(std::string("Store operation ") + operation + " waited " + std::to_string(waited) +
                               " ms for a lock held by another program.");
}

// Gives SQLite's page cache of this thread's connection back, for a reader done with it.
void ReleaseCache(StorageContext& context) {
    try {
        sqlite3_db_release_memory(context.Database().getHandle());
    } catch (...) {
    }
}

// Logs the lock waits of an operation on context when the operation ends, by return or by
// throw; a reader's page cache is also given back then.
class LockWaitNote {
public:
    LockWaitNote(const char* operation, StorageContext& context, bool releaseCache = false)
        : operation_(operation), context_(context), releaseCache_(releaseCache) {}
    ~LockWaitNote() {
        try {
            LogLockWait(operation_, context_);
        } catch (...) {
        }
        if (releaseCache_) ReleaseCache(context_);
    }
    LockWaitNote(const LockWaitNote&) = delete;
    LockWaitNote& operator=(const LockWaitNote&) = delete;

private:
    const char* operation_;
    StorageContext& context_;
    bool releaseCache_;
};

template <class F>
bool Write(const char* operation, F&& change) {
    try {
        StorageContext context;
        {
            const LockWaitNote note(operation, context);
            StorageContext::BeforeWrite();
            change(context);
        }
        return true;
    } catch (const std::exception& e) {
        Platform::Log::Error(Platform::Log::Escaped(e.what()));
        NoteFailure(e);
        return false;
    }
}

// The stored form of the earliest stamp: every record's modification stamp, which no writer sets.
constexpr std::string_view MinimumStampText = "0001-01-01 00:00:00+00:00";

// A key of 0 lets the database assign the next one; another key is inserted as given.
void BindKey(SQLite::Statement& s, int index, std::int32_t id) {
    if (id == 0)
        s.bind(index);
    else
        s.bind(index, id);
}

void BindText(SQLite::Statement& s, int index, const std::optional<std::string>& text) {
    if (text)
        s.bind(index, *text);
    else
        s.bind(index);
}

std::optional<std::string> Text(const SQLite::Statement& s, int index) {
    auto c = s.getColumn(index);
    if (c.isNull()) return std::nullopt;
    return c.getString();
}

std::int64_t Signed(std::uint64_t value) { return static_cast<std::int64_t>(value); }

// Inserts every record in one transaction; the records get their keys once it commits.
template <class T, class Bind>
void InsertAll(StorageContext& context, const char* sql, std::vector<T>& records, Bind bind) {
    if (records.empty()) return;
    auto& db = context.Database();
    SQLite::Transaction transaction(db);
    std::vector<std::int32_t> keys;
    keys.reserve(records.size());
    for (const auto& record : records) {
        auto& insert = context.Statement(sql);
        BindKey(insert, 1, record.ID);
        bind(insert, record);
        insert.exec();
        keys.push_back(static_cast<std::int32_t>(db.getLastInsertRowid()));
    }
    transaction.commit();
    for (std::size_t i = 0; i < records.size(); ++i) records[i].ID = keys[i];
}

// Scan records are inserted many rows per statement: one statement step for all of them
// instead of one per row (a scan stores every file that shares its size). Only these row
// counts are used, the largest that fits first: any run of rows takes one statement per bit
// of its length, and a connection keeps few of these statements prepared.
constexpr std::array<std::size_t, 8> RowsPerFileInsert = {128, 64, 32, 16, 8, 4, 2, 1};
constexpr int FileColumns = 12;

// A row as a scan makes it: its key assigned by the database, no modification date and the
// earliest modification stamp. Its statement holds those three values as they are stored, so
// the row binds nine values instead of twelve.
bool IsScanRow(const FileContentModel& m) {
    return m.ID == 0 && !m.ModifiedDate && m.ModifiedDateStamp.EqualsExact(Platform::DateTimeOffset::MinValue());
}
constexpr int ScanRowValues = 9;

const std::string& FileInsertSql(std::size_t rows, bool scanRows) {
    using Texts = std::array<std::string, RowsPerFileInsert.size()>;
    static const std::array<Texts, 2> texts = [] {
        std::array<Texts, 2> all;
        const std::string full = "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
        const std::string scan = "(NULL, ?, ?, ?, ?, ?, ?, ?, ?, NULL, '" + std::string(MinimumStampText) + "', ?)";
        const std::string head = std::string(InsertFileSql).substr(0, std::string_view(InsertFileSql).rfind('('));
        for (int form = 0; form < 2; ++form) {
            for (std::size_t k = 0; k < RowsPerFileInsert.size(); ++k) {
                std::string sql = head;
                for (std::size_t i = 0; i < RowsPerFileInsert[k]; ++i) sql += (i ? ", " : "") + (form ? scan : full);
                all[form][k] = std::move(sql);
            }
        }
        return all;
    }();
    for (std::size_t k = 0; k < RowsPerFileInsert.size(); ++k)
        if (RowsPerFileInsert[k] == rows) return texts[scanRows ? 1 : 0][k];
    throw std::logic_error("No file insert of " + std::to_string(rows) + " rows.");
}

// Inserts the records in their order inside the caller's transaction; their keys are put in
// keys, for the records to take once it commits. Texts are bound without copying: the
// records outlive each statement's step.
void InsertFileRecords(StorageContext& context, const std::vector<FileContentModel>& records, std::vector<std::int32_t>& keys) {
    auto& db = context.Database();
    keys.assign(records.size(), 0);
    // Both date texts of each row of a statement, alive until it has run (one byte more for
    // the terminating zero).
    constexpr std::size_t StampSize = Platform::DateTimeText::DatabaseTextCapacity + 1;
    const auto stamps = std::make_unique_for_overwrite<char[]>(RowsPerFileInsert.front() * 2 * StampSize);
    std::size_t first = 0;
    while (first < records.size()) {
        // Rows whose keys the database assigns go together, scan rows apart from the others;
        // a row with a key of its own goes alone, so every assigned key follows from the last
        // one.
        const bool scanRows = IsScanRow(records[first]);
        std::size_t rows = 0;
        while (first + rows < records.size() && rows < RowsPerFileInsert.front() && records[first + rows].ID == 0 &&
               IsScanRow(records[first + rows]) == scanRows)
            ++rows;
        const bool assigned = rows > 0;
        if (!assigned) rows = 1;
        rows = *std::find_if(RowsPerFileInsert.begin(), RowsPerFileInsert.end(), [&](std::size_t n) { return n <= rows; });
        auto& insert = context.Statement(FileInsertSql(rows, scanRows));
        for (std::size_t r = 0; r < rows; ++r) {
            const auto& m = records[first + r];
            // The place of each column's value in the statement (by column from 1; a scan row's
            // key, modification date and stamp are held in the statement).
            static constexpr std::array<int, FileColumns + 1> FullPlaces = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
            static constexpr std::array<int, FileColumns + 1> ScanPlaces = {0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 0, 0, 9};
            const auto& places = scanRows ? ScanPlaces : FullPlaces;
            const int base = static_cast<int>(r) * (scanRows ? ScanRowValues : FileColumns);
            const auto at = [&](int column) { return base + places[static_cast<std::size_t>(column)]; };
            char* created = stamps.get() + (2 * r) * StampSize;
            char* modified = created + StampSize;
            const auto bindText = [&](int column, const std::optional<std::string>& text) {
                if (text)
                    insert.bindNoCopy(at(column), *text);
                else
                    insert.bind(at(column));
            };
            const auto bindStamp = [&](int column, const Platform::DateTimeOffset& stamp, char* buffer) {
                if (stamp.EqualsExact(Platform::DateTimeOffset::MinValue())) {
                    insert.bindNoCopy(at(column), MinimumStampText.data()); // a literal: ends in a zero
                    return;
                }
                const auto length = Platform::DateTimeText::WriteDatabaseText(stamp, buffer);
                buffer[length] = '\0';
                insert.bindNoCopy(at(column), static_cast<const char*>(buffer));
            };
            if (!scanRows) BindKey(insert, at(1), m.ID);
            insert.bind(at(2), Signed(m.FileSize));
            bindText(3, m.AccessKey);
            bindText(4, m.Name);
            bindText(5, m.CreatedDate);
            bindStamp(6, m.CreatedDateStamp, created);
            bindText(7, m.Path);
            insert.bind(at(8), Signed(m.Hash));
            bindText(9, m.NSHash);
            if (!scanRows) {
                bindText(10, m.ModifiedDate);
                bindStamp(11, m.ModifiedDateStamp, modified);
            }
            insert.bind(at(12), Signed(m.SimHash));
        }
        insert.exec();
        const auto last = db.getLastInsertRowid();
        for (std::size_t r = 0; r < rows; ++r)
            keys[first + r] = static_cast<std::int32_t>(assigned ? last - static_cast<std::int64_t>(rows - 1 - r) : last);
        first += rows;
    }
}

// Scan records are written once per batch of a walk and a rescan restores them, so their
// commits skip the wait for the disk (in write-ahead-log mode the database stays whole after
// a crash; only the last batches may be lost), and so do the copies of the log into the file
// while a walk stores batch after batch. Everything else stays durable.
class ScanRecordWrite {
public:
    explicit ScanRecordWrite(StorageContext& context) : db_(context.Database()) {
        db_.exec("PRAGMA synchronous = NORMAL");
    }
    ~ScanRecordWrite() {
        try {
            db_.exec("PRAGMA synchronous = FULL");
        } catch (...) {
        }
    }

private:
    SQLite::Database& db_;
    StorageContext::DeferredCheckpoints later_;
};

template <class T, class Read>
std::vector<T> ReadAll(const char* sql, Read read) {
    StorageContext context;
    std::vector<T> rows;
    {
        const LockWaitNote note("read", context);
        auto& query = context.Statement(sql);
        while (query.executeStep()) rows.push_back(read(query));
    }
    return rows;
}

// Deletes the row with the lowest key whose column equals the value exactly.
void RemoveFirst(StorageContext& context, const std::string& table, const std::string& column,
                 const std::string& value) {
    auto& remove = context.Statement("DELETE FROM \"" + table + "\" WHERE \"ID\" = (SELECT \"ID\" FROM \"" + table +
                                     "\" WHERE \"" + column + "\" = ? ORDER BY \"ID\" LIMIT 1)");
    remove.bind(1, value);
    if (remove.exec() == 0) {
        throw std::runtime_error("The record to remove was not found: no row of " + table + " has " + column +
                                 " '" + value + "'.");
    }
}

void BindSettings(SQLite::Statement& s, const SettingsModel& m, int first) {
    s.bind(first + 0, static_cast<std::int32_t>(m.Deletion));
    s.bind(first + 1, static_cast<std::int32_t>(m.DuplicatesSelection));
    s.bind(first + 2, static_cast<std::int32_t>(m.FolderSelectionMode));
    s.bind(first + 3, static_cast<std::int32_t>(m.ScanServiceType));
    s.bind(first + 4, static_cast<std::int32_t>(m.ScanAlgorithmType));
    s.bind(first + 5, static_cast<std::int32_t>(m.DeletionPromptMode));
    s.bind(first + 6, static_cast<std::int32_t>(m.SortMethodType));
    s.bind(first + 7, static_cast<std::int32_t>(m.ExcludeFileSizeFilter));
    s.bind(first + 8, static_cast<std::int32_t>(m.JQTheme));
}

void InsertSettings(StorageContext& context, const SettingsModel& m, std::int32_t id) {
    auto& insert = context.Statement(std::string("INSERT INTO \"Settings\" (\"ID\", ") + SettingsColumns +
                                     ") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    BindKey(insert, 1, id);
    BindSettings(insert, m, 2);
    insert.exec();
}

} // namespace

// ---- Duplicate candidates -------------------------------------------------------------

bool DBContextService::AddFiles(std::vector<FileContentModel>& fileContentModels) {
    if (fileContentModels.empty()) return true; // nothing to save
    std::vector<std::vector<FileContentModel>> one;
    one.push_back(std::move(fileContentModels));
    const bool stored = AddFileBatches(one);
    fileContentModels = std::move(one.front());
    return stored;
}

bool DBContextService::AddFileBatches(std::vector<std::vector<FileContentModel>>& batches) {
    if (std::all_of(batches.begin(), batches.end(), [](const auto& b) { return b.empty(); })) return true;
    return Write("AddFiles", [&](StorageContext& context) {
        ScanRecordWrite relaxed(context);
        SQLite::Transaction transaction(context.Database());
        std::vector<std::vector<std::int32_t>> keys(batches.size());
        for (std::size_t b = 0; b < batches.size(); ++b) InsertFileRecords(context, batches[b], keys[b]);
        transaction.commit();
        for (std::size_t b = 0; b < batches.size(); ++b)
            for (std::size_t i = 0; i < batches[b].size(); ++i) batches[b][i].ID = keys[b][i];
    });
}

namespace {

using SetsQuery = Interfaces::StoredSetsQuery;

// A read of many rows through a statement of its own, its columns taken straight from
// SQLite: the wrapper's column objects cost more per row than the row itself.
class RowReader {
public:
    RowReader(SQLite::Database& db, const std::string& sql) : db_(db.getHandle()) {
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement_, nullptr) != SQLITE_OK) throw SQLite::Exception(db_);
    }
    ~RowReader() { sqlite3_finalize(statement_); }
    RowReader(const RowReader&) = delete;
    RowReader& operator=(const RowReader&) = delete;

    void Bind(int index, std::int64_t value) {
        if (sqlite3_bind_int64(statement_, index, value) != SQLITE_OK) throw SQLite::Exception(db_);
    }
    bool Step() {
        const int result = sqlite3_step(statement_);
        if (result == SQLITE_ROW) return true;
        if (result == SQLITE_DONE) return false;
        throw SQLite::Exception(db_, result);
    }
    void Reset() {
        sqlite3_reset(statement_);
        sqlite3_clear_bindings(statement_);
    }
    std::int64_t Integer(int index) const { return sqlite3_column_int64(statement_, index); }
    bool IsNull(int index) const { return sqlite3_column_type(statement_, index) == SQLITE_NULL; }
    // The text as stored, valid until the next step; an absent one is empty.
    std::string_view TextView(int index) const {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement_, index));
        return text ? std::string_view(text, static_cast<std::size_t>(sqlite3_column_bytes(statement_, index))) : std::string_view();
    }
    // The same 64 bits, stored as a signed INTEGER.
    std::uint64_t Unsigned(int index) const { return static_cast<std::uint64_t>(Integer(index)); }
    std::optional<std::string> Text(int index) const {
        if (sqlite3_column_type(statement_, index) == SQLITE_NULL) return std::nullopt;
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement_, index));
        if (!text) throw std::bad_alloc();
        return std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(statement_, index)));
    }
    Platform::DateTimeOffset Stamp(int index) const {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement_, index));
        const std::string_view stamp(text ? text : "", static_cast<std::size_t>(sqlite3_column_bytes(statement_, index)));
        if (stamp == MinimumStampText) return Platform::DateTimeOffset::MinValue();
        return Platform::DateTimeText::ParseDatabaseText(stamp);
    }

private:
    sqlite3* db_;
    sqlite3_stmt* statement_ = nullptr;
};

// The number columns of SelectFilesSql, into m.
void ReadFileNumbers(const RowReader& s, FileContentModel& m) {
    m.ID = static_cast<std::int32_t>(s.Integer(0));
    m.FileSize = s.Unsigned(1);
    m.CreatedDateStamp = s.Stamp(5);
    m.Hash = s.Unsigned(7);
    m.ModifiedDateStamp = s.Stamp(10);
    m.SimHash = s.Unsigned(11);
}

// The columns of SelectFilesSql.
FileContentModel ReadFileRecord(const RowReader& s) {
    FileContentModel m;
    ReadFileNumbers(s, m);
    m.AccessKey = s.Text(2);
    m.Name = s.Text(3);
    m.CreatedDate = s.Text(4);
    m.Path = s.Text(6);
    m.NSHash = s.Text(8);
    m.ModifiedDate = s.Text(9);
    return m;
}

// Finds a key or adds it, by its hash: open addressing over a power-of-two table of
// (hash bits, value) slots, with no allocation per key; keys are compared only when those
// bits are equal.
class IndexSlots {
protected:
    static constexpr std::uint32_t Empty = std::numeric_limits<std::uint32_t>::max();
    struct Slot {
        std::uint32_t Bits = 0;
        std::uint32_t Value = Empty;
    };
    struct IsFree {
        bool operator()(const Slot& slot) const { return slot.Value == Empty; }
    };
    using Slots = Shared::OpenTable<Slot, IsFree>;

    // The value of the key already added that is equal (sameAs(its value)), else value,
    // which is added with the key. value must be below the largest 32-bit number.
    template <class SameAs>
    static std::uint32_t FindOrAddIn(Slots& slots, std::uint64_t hash, std::uint32_t value, const SameAs& sameAs) {
        const auto bits = static_cast<std::uint32_t>(hash >> 32);
        auto& slot = slots.Probe(static_cast<std::size_t>(hash),
                                 [&](const Slot& held) { return held.Bits == bits && sameAs(held.Value); });
        if (slot.Value == Empty) {
            slot = {bits, value};
            slots.Added();
        }
        return slot.Value;
    }
};

// With slots for a number of keys known beforehand.
class FlatIndex : IndexSlots {
public:
    explicit FlatIndex(std::size_t keys) : slots_(Slots::ForKeys(keys)) {}
    // See IndexSlots::FindOrAddIn.
    template <class SameAs>
    std::uint32_t FindOrAdd(std::uint64_t hash, std::uint32_t value, const SameAs& sameAs) {
        return FindOrAddIn(slots_, hash, value, sameAs);
    }

private:
    Slots slots_;
};

// The same for keys whose number is not known beforehand: the slots grow as keys come.
class GrowingIndex : IndexSlots {
public:
    // As FlatIndex::FindOrAdd; hashOf(value) gives the hash a held value was added with.
    template <class SameAs, class HashOf>
    std::uint32_t FindOrAdd(std::uint64_t hash, std::uint32_t value, const SameAs& sameAs, const HashOf& hashOf) {
        if (slots_.SlotCount() == 0 || slots_.Full())
            slots_.Grow([&](const Slot& held) { return static_cast<std::size_t>(hashOf(held.Value)); });
        return FindOrAddIn(slots_, hash, value, sameAs);
    }

private:
    Slots slots_;
};

// Runs work(0) .. work(items - 1) on the calling thread and on up to helpers pool threads,
// each item once, and returns when all are done, rethrowing the first failure. The calling
// thread takes items too, so the work ends even when no pool thread comes free.
template <class Work>
void ShareOut(std::size_t items, std::size_t helpers, const Work& work) {
    struct Shared {
        std::function<void(std::size_t)> Run; // called only for items taken before the end
        std::size_t Items = 0;
        std::atomic<std::size_t> Next{0};
        std::mutex Mutex;
        std::condition_variable Changed;
        std::size_t Done = 0;
        std::exception_ptr Failure;
    };
    auto shared = std::make_shared<Shared>();
    shared->Run = [&work](std::size_t item) { work(item); };
    shared->Items = items;
    auto take = [](const std::shared_ptr<Shared>& sh) {
        for (;;) {
            const auto item = sh->Next.fetch_add(1);
            if (item >= sh->Items) return;
            std::exception_ptr failure;
            try {
                sh->Run(item);
            } catch (...) {
                failure = std::current_exception();
            }
            std::lock_guard lock(sh->Mutex);
            if (failure && !sh->Failure) sh->Failure = failure;
            if (++sh->Done == sh->Items) sh->Changed.notify_all();
        }
    };
    for (std::size_t h = 0; h < std::min(helpers, items > 0 ? items - 1 : 0); ++h)
        Platform::WorkerPool::Submit([shared, take] { take(shared); }, Platform::WorkerPool::AtExit::MayAbandon);
    take(shared);
    std::unique_lock lock(shared->Mutex);
    shared->Changed.wait(lock, [&] { return shared->Done == shared->Items; });
    if (shared->Failure) std::rethrow_exception(shared->Failure);
}

// From how many records on a store is read on several threads: below it the gain is small
// and each thread's allocator arena keeps some of the read's memory.
std::atomic<std::size_t> parallelReadFrom{0};
std::size_t ParallelReadFrom() {
    const auto set = parallelReadFrom.load();
    return set ? set : 50000;
}

// How many connections read a large store at once.
std::size_t StoreReaders() { return std::clamp<std::size_t>(Platform::WorkerPool::ThreadCount(), 1, 4); }

// The grouping services' steps on one read of the columns they need, in stored order: number
// the records in the operation's order, a stable sort (records of equal sort keys keep the
// stored order, in the descending orders too); keep the first record of each path; group by
// the key in order of each set's first member, members in sequence order; drop sets of one
// unless they are kept. Every sort key is found once per record as a number (names: their
// places in the user's culture order, from one sort of all names), so the sort compares only
// numbers.
class StoredSetsForming {
public:
    explicit StoredSetsForming(const SetsQuery& query) : query_(query) {}

    // Reads the records in stored order. A large store is read in ranges of keys, each on
    // its own connection and thread, each range's texts in blocks of its own, joined after.
    void Read() {
        std::int64_t first = 0, last = -1;
        {
            // Apart, as SQLite finds the least and the greatest key alone without a scan.
            StorageContext context;
            const LockWaitNote note("read", context);
            RowReader least(context.Database(), R"(SELECT MIN("ID") FROM "FileContentModels")");
            RowReader greatest(context.Database(), R"(SELECT MAX("ID") FROM "FileContentModels")");
            if (least.Step() && !least.IsNull(0) && greatest.Step()) {
                first = least.Integer(0);
                last = greatest.Integer(0);
            }
        }
        if (last < first) return;
        const auto span = static_cast<std::uint64_t>(last - first) + 1;
        // A wide span of keys is cut in ranges of equal spans, counted on their own connections
        // at once (a count is a pass over the records, as long as a read of one column); each
        // range's records then go to slots of their own, after those of the ranges before it.
        // A store with few records in its span is read as one range.
        std::vector<Part> read;
        // Below that span the keys bound the count: a narrow span is one range with room for all.
        std::size_t count = static_cast<std::size_t>(span);
        if (span >= ParallelReadFrom()) {
            read.resize(StoreReaders());
            const auto ranges = read.size();
            for (std::size_t p = 0; p < ranges; ++p) {
                read[p].First = first + static_cast<std::int64_t>(span * p / ranges);
                read[p].Last = p + 1 == ranges ? last : first + static_cast<std::int64_t>(span * (p + 1) / ranges) - 1;
            }
            ShareOut(ranges, ranges - 1, [&](std::size_t p) { CountPart(read[p]); });
            count = 0;
            for (const auto& part : read) count += part.Room;
            if (count < ParallelReadFrom() || count / PartRecords < 2) read.clear();
        }
        if (read.empty()) {
            read.resize(1);
            read[0].First = first;
            read[0].Last = last;
            read[0].Room = count;
            read[0].Grows = true;
        }
        std::size_t slots = 0;
        for (auto& part : read) {
            part.Slot = slots;
            slots += part.Room;
        }
        records_.resize(slots);
        if (ByName()) nameSizes_.resize(slots);
        const auto parts = read.size();
        ShareOut(parts, parts - 1, [&](std::size_t p) { ReadPart(read[p]); });
        // The ranges' texts are joined in one list of blocks, their folders in one table
        // (a folder read by two ranges is there twice) and their records moved together.
        std::size_t next = 0;
        for (auto& part : read) {
            texts_.push_back(std::move(part.Texts));
            const auto offset = static_cast<std::uint32_t>(folders_.size());
            folders_.insert(folders_.end(), part.Folders.begin(), part.Folders.end());
            part.Folders = {};
            for (std::size_t i = 0; i < part.Count; ++i) {
                if (ByName()) nameSizes_[next] = nameSizes_[part.Slot + i];
                auto& r = records_[next++] = records_[part.Slot + i];
                if (r.Folder != NoPath) r.Folder += offset;
            }
        }
        records_.resize(next);
        records_.shrink_to_fit();
        if (ByName()) {
            nameSizes_.resize(next);
            nameSizes_.shrink_to_fit();
        }
    }

    // Gives each set's size in list order and each kept record's (key, place in the list).
    void Form(std::vector<std::uint32_t>& setSizes, std::vector<std::pair<std::int64_t, std::uint32_t>>& places) {
        if (ByName()) RankNames();
        const auto sequence = Sequence();
        // The first record of each path in sequence; every one of them gets its set. Paths and
        // keys are split by their hash into groups, each looked up on its own thread in an
        // index of its own, in sequence order: a path's first record and a key's first
        // record are the same as in one pass.
        constexpr std::uint32_t Repeat = std::numeric_limits<std::uint32_t>::max();
        const std::size_t n = sequence.size();
        const std::size_t groups = n >= ParallelReadFrom() ? StoreReaders() : 1;
        constexpr std::uint8_t NoPathGroup = std::numeric_limits<std::uint8_t>::max();
        auto groupOf = [groups](std::uint64_t hash) { return static_cast<std::uint8_t>(((hash >> 32) * groups) >> 32); };
        auto pathHash = [&](const Record& r) { return PathHash(r); };
        auto keyHash = [&](const Record& r) {
            return TextKeyed() ? std::hash<std::string_view>()(View(TextKeyOf(r))) : Shared::MixBits(r.Key);
        };
        // Each position's path group and key group, and how many of each group there are.
        std::vector<std::uint8_t> pathGroup(n), keyGroup(n);
        constexpr std::size_t Chunk = 65536;
        const std::size_t chunks = (n + Chunk - 1) / Chunk;
        std::vector<std::size_t> counted(chunks * groups * 2, 0);
        ShareOut(chunks, groups - 1, [&](std::size_t c) {
            auto* paths = &counted[c * groups * 2];
            auto* keys = paths + groups;
            for (std::size_t i = c * Chunk; i < std::min(n, (c + 1) * Chunk); ++i) {
                const auto& r = records_[sequence[i]];
                pathGroup[i] = r.Folder == NoPath ? NoPathGroup : groupOf(pathHash(r));
                if (pathGroup[i] != NoPathGroup) ++paths[pathGroup[i]];
                keyGroup[i] = groupOf(keyHash(r));
                ++keys[keyGroup[i]];
            }
        });
        auto countOf = [&](std::size_t group, std::size_t of) {
            std::size_t sum = 0;
            for (std::size_t c = 0; c < chunks; ++c) sum += counted[c * groups * 2 + of * groups + group];
            return sum;
        };
        // setOf: Repeat for a path seen before; after the keys, the position of its set's first
        // member.
        std::vector<std::uint32_t> setOf(n, Repeat);
        ShareOut(groups, groups - 1, [&](std::size_t g) {
            FlatIndex paths(countOf(g, 0));
            bool seenNoPath = false;
            for (std::size_t i = 0; i < n; ++i) {
                bool first;
                if (pathGroup[i] == g) {
                    const auto index = sequence[i];
                    const auto& r = records_[index];
                    first = paths.FindOrAdd(PathHash(r), index, [&](std::uint32_t o) { return SamePath(records_[o], r); }) == index;
                } else if (g == 0 && pathGroup[i] == NoPathGroup) {
                    first = !std::exchange(seenNoPath, true);
                } else {
                    continue;
                }
                if (first) setOf[i] = 0;
            }
        });
        pathGroup = {};
        ShareOut(groups, groups - 1, [&](std::size_t g) {
            FlatIndex sets(countOf(g, 1));
            for (std::size_t i = 0; i < n; ++i) {
                if (keyGroup[i] != g || setOf[i] == Repeat) continue;
                const auto& r = records_[sequence[i]];
                const auto at = static_cast<std::uint32_t>(i);
                if (TextKeyed()) {
                    const auto key = View(TextKeyOf(r));
                    setOf[i] = sets.FindOrAdd(std::hash<std::string_view>()(key), at,
                                              [&](std::uint32_t o) { return View(TextKeyOf(records_[sequence[o]])) == key; });
                } else {
                    setOf[i] = sets.FindOrAdd(Shared::MixBits(r.Key), at, [&](std::uint32_t o) { return records_[sequence[o]].Key == r.Key; });
                }
            }
        });
        keyGroup = {};
        // The sets numbered in order of their first members, members counted by set: a set's
        // first member comes before the rest, so its number is known by then.
        std::vector<std::uint32_t> members; // by set, in order of the sets' first members
        for (std::size_t i = 0; i < n; ++i) {
            if (setOf[i] == Repeat) continue;
            if (setOf[i] == i) {
                setOf[i] = static_cast<std::uint32_t>(members.size());
                members.push_back(0);
            } else {
                setOf[i] = setOf[setOf[i]];
            }
            ++members[setOf[i]];
        }
        // Where each set's records start in the list; sets of one that go have no place.
        std::vector<std::uint32_t> start(members.size(), Repeat);
        std::uint32_t place = 0;
        for (std::size_t set = 0; set < members.size(); ++set) {
            if (!query_.KeepsSingleMemberSets && members[set] < 2) continue;
            setSizes.push_back(members[set]);
            start[set] = place;
            place += members[set];
        }
        places.reserve(place);
        for (std::size_t i = 0; i < sequence.size(); ++i) {
            const auto set = setOf[i];
            if (set == Repeat || start[set] == Repeat) continue;
            places.emplace_back(records_[sequence[i]].ID, start[set]++);
        }
    }

private:
    // A text held in texts_: where it starts and how long it is.
    struct Span {
        std::uint64_t At = 0;
        std::uint32_t Size = 0;
    };
    static constexpr std::uint32_t NoPath = std::numeric_limits<std::uint32_t>::max();
    // A path is held as its folder part (up to and with its last '/'), kept once per folder
    // in folders_, and its last part: the records of one folder share its text.
    struct Record {
        std::int64_t ID = 0;
        std::uint64_t Key = 0;       // the number, or where the text key starts in texts_
        std::uint64_t SortValue = 0; // compared as an unsigned number
        std::uint64_t LeafAt = 0;    // the path's last part
        std::uint32_t LeafSize = 0;
        std::uint32_t KeySize = 0;   // of a text key
        std::uint32_t Folder = NoPath; // in folders_; NoPath: the record has no path
    };
    struct FolderText {
        Span Text;
        std::uint64_t Hash = 0; // of Text
    };
    static Span LeafOf(const Record& r) { return {r.LeafAt, r.LeafSize}; }
    static Span TextKeyOf(const Record& r) { return {r.Key, r.KeySize}; }
    // Of a record with a path; equal paths hash alike whichever copy of their folder they have.
    std::uint64_t PathHash(const Record& r) const {
        return Shared::MixBits(folders_[r.Folder].Hash ^ (std::hash<std::string_view>()(View(LeafOf(r))) * 0x9e3779b97f4a7c15ULL));
    }
    bool SamePath(const Record& a, const Record& b) const {
        if (a.Folder == NoPath || b.Folder == NoPath) return a.Folder == b.Folder;
        if (View(LeafOf(a)) != View(LeafOf(b))) return false;
        if (a.Folder == b.Folder) return true;
        const auto& fa = folders_[a.Folder];
        const auto& fb = folders_[b.Folder];
        return fa.Hash == fb.Hash && View(fa.Text) == View(fb.Text);
    }

    bool TextKeyed() const { return query_.SetKey == SetsQuery::Key::Name || query_.SetKey == SetsQuery::Key::NSHash; }
    bool ByName() const { return query_.SortOrder == SetsQuery::Order::Name || query_.SortOrder == SetsQuery::Order::NameDescending; }
    bool Descending() const {
        switch (query_.SortOrder) {
        case SetsQuery::Order::NameDescending:
        case SetsQuery::Order::NameLengthDescending:
        case SetsQuery::Order::SizeDescending:
        case SetsQuery::Order::PathLengthDescending:
        case SetsQuery::Order::CreatedNewFirst: return true;
        default: return false;
        }
    }

    // Built only from fixed pieces: the key, the path, and the one field the order sorts by.
    std::string ReadSql() const {
        std::string sql = R"(SELECT "ID", "Path", )";
        switch (query_.SetKey) {
        case SetsQuery::Key::FileSize: sql += R"("FileSize")"; break;
        case SetsQuery::Key::Name: sql += R"(COALESCE("Name", ''))"; break;
        case SetsQuery::Key::NSHash: sql += R"(COALESCE("NSHash", ''))"; break;
        case SetsQuery::Key::SimHash: sql += R"("SimHash")"; break;
        case SetsQuery::Key::Hash:
        default: sql += R"("Hash")"; break;
        }
        switch (query_.SortOrder) {
        case SetsQuery::Order::Name:
        case SetsQuery::Order::NameDescending:
        case SetsQuery::Order::NameLength:
        case SetsQuery::Order::NameLengthDescending: sql += R"(, "Name")"; break;
        case SetsQuery::Order::Size:
        case SetsQuery::Order::SizeDescending: sql += R"(, "FileSize")"; break;
        case SetsQuery::Order::CreatedOldFirst:
        case SetsQuery::Order::CreatedNewFirst: sql += R"(, "CreatedDateStamp")"; break;
        default: break;
        }
        return sql + R"( FROM "FileContentModels" WHERE "ID" BETWEEN ? AND ? ORDER BY "ID")";
    }

    // A range of keys read on one connection: its records go to the slots from Slot on.
    struct Part {
        std::int64_t First = 0;
        std::int64_t Last = 0;
        std::size_t Slot = 0;
        std::size_t Room = 0;  // slots it may fill
        std::size_t Count = 0; // records read
        bool Grows = false;    // the only range: its slots grow as needed
        Shared::TextBlocks Texts;
        std::vector<FolderText> Folders; // its records' Folder: a place in these till joined
        GrowingIndex FolderIndex;
    };
    static constexpr std::size_t PartRecords = 8192; // the least a range is worth a thread for

    // How many records the range holds, as the room for them.
    static void CountPart(Part& part) {
        StorageContext context;
        const LockWaitNote note("read", context, true);
        RowReader counted(context.Database(), R"(SELECT COUNT(*) FROM "FileContentModels" WHERE "ID" BETWEEN ? AND ?)");
        counted.Bind(1, part.First);
        counted.Bind(2, part.Last);
        part.Room = counted.Step() ? static_cast<std::size_t>(counted.Integer(0)) : 0;
    }

    void ReadPart(Part& part) {
        StorageContext context;
        const LockWaitNote note("read", context, true);
        {
            RowReader read(context.Database(), ReadSql());
            read.Bind(1, part.First);
            read.Bind(2, part.Last);
            while (read.Step()) {
                if (part.Count == part.Room) {
                    // Keys are unique: a range has no more records than keys, and only the
                    // one range of a store with gaps may find more than were counted.
                    if (!part.Grows) throw std::runtime_error("The stored records changed while they were read.");
                    part.Room += part.Room / 2 + 1024;
                    records_.resize(part.Room);
                    if (ByName()) nameSizes_.resize(part.Room);
                }
                Record r;
                r.ID = read.Integer(0);
                if (!read.IsNull(1)) KeepPath(part, r, read.TextView(1));
                if (TextKeyed()) {
                    const auto key = query_.SetKey == SetsQuery::Key::Name ? KeepName(part.Texts, r, read.TextView(2))
                                                                           : Keep(part.Texts, read.TextView(2));
                    r.Key = key.At;
                    r.KeySize = key.Size;
                } else {
                    r.Key = read.Unsigned(2);
                }
                r.SortValue = SortValue(read, r, part, part.Slot + part.Count);
                records_[part.Slot + part.Count++] = r;
            }
        }
    }

    std::uint64_t SortValue(const RowReader& read, Record& r, Part& part, std::size_t slot) {
        switch (query_.SortOrder) {
        case SetsQuery::Order::Name:
        case SetsQuery::Order::NameDescending:
            // An absent name sorts as an empty one; its place is found after the read, and
            // till then the sort value says where the name is held.
            {
                const auto name = KeepName(part.Texts, r, read.TextView(3));
                nameSizes_[slot] = name.Size;
                return name.At;
            }
        case SetsQuery::Order::NameLength:
        case SetsQuery::Order::NameLengthDescending: return Utf16Length(read.TextView(3));
        case SetsQuery::Order::Size:
        case SetsQuery::Order::SizeDescending: return read.Unsigned(3);
        case SetsQuery::Order::PathLength:
        case SetsQuery::Order::PathLengthDescending: return r.Folder == NoPath ? 0 : Utf16Length(read.TextView(1));
        case SetsQuery::Order::CreatedOldFirst:
        case SetsQuery::Order::CreatedNewFirst:
            // Instants as signed ticks, shifted so that they compare as unsigned numbers.
            return static_cast<std::uint64_t>(Platform::DateTimeText::ParseDatabaseText(read.TextView(3)).UtcTicks()) ^ (1ULL << 63);
        case SetsQuery::Order::Stored:
        default: return 0;
        }
    }

    // The UTF-16 code units of a UTF-8 text, the length the grouping services count.
    static std::uint64_t Utf16Length(std::string_view text) {
        std::uint64_t n = 0;
        for (const unsigned char c : text) {
            if ((c & 0xC0) != 0x80) ++n; // a code point starts here
            if (c >= 0xF0) ++n;           // outside the basic plane: a surrogate pair
        }
        return n;
    }
    static Span Keep(Shared::TextBlocks& texts, std::string_view text) {
        const auto kept = texts.Copy(text);
        return {reinterpret_cast<std::uintptr_t>(kept.data()), static_cast<std::uint32_t>(kept.size())};
    }
    // A name is most often the end of its path: then it is that end of the kept path, which
    // holds the same bytes, instead of a copy of its own.
    Span KeepName(Shared::TextBlocks& texts, const Record& r, std::string_view name) const {
        if (r.Folder != NoPath && !name.empty() && name.size() <= r.LeafSize) {
            const auto leaf = View(LeafOf(r));
            const auto end = leaf.substr(leaf.size() - name.size());
            if (end == name) return {reinterpret_cast<std::uintptr_t>(end.data()), static_cast<std::uint32_t>(end.size())};
        }
        return Keep(texts, name);
    }
    // The path's folder part found in, or added to, the range's folders; its last part kept.
    void KeepPath(Part& part, Record& r, std::string_view path) const {
        const auto slash = path.rfind('/');
        const auto cut = slash == std::string_view::npos ? 0 : slash + 1;
        const auto folder = path.substr(0, cut);
        const auto hash = static_cast<std::uint64_t>(std::hash<std::string_view>()(folder));
        const auto count = static_cast<std::uint32_t>(part.Folders.size());
        const auto found = part.FolderIndex.FindOrAdd(
            Shared::MixBits(hash), count,
            [&](std::uint32_t f) { return part.Folders[f].Hash == hash && View(part.Folders[f].Text) == folder; },
            [&](std::uint32_t f) { return Shared::MixBits(part.Folders[f].Hash); });
        if (found == count) {
            if (count == NoPath) throw std::length_error("The records hold too many folders.");
            part.Folders.push_back({Keep(part.Texts, folder), hash});
        }
        const auto leaf = Keep(part.Texts, path.substr(cut));
        r.Folder = found;
        r.LeafAt = leaf.At;
        r.LeafSize = leaf.Size;
    }
    std::string_view View(Span span) const { return std::string_view(reinterpret_cast<const char*>(span.At), span.Size); }

    void RankNames() {
        {
            const auto ranks =
                Platform::Culture::Ranks(records_.size(), [this](std::size_t i) { return View({records_[i].SortValue, nameSizes_[i]}); });
            for (std::size_t i = 0; i < records_.size(); ++i) records_[i].SortValue = ranks[i];
        }
        nameSizes_ = {};
    }

    // The records' places in stored order, in the operation's order: by sort value, ties in
    // stored order (ascending places), in the descending orders too.
    std::vector<std::uint32_t> Sequence() const {
        std::vector<std::uint32_t> sequence(records_.size());
        if (query_.SortOrder == SetsQuery::Order::Stored) {
            for (std::size_t i = 0; i < sequence.size(); ++i) sequence[i] = static_cast<std::uint32_t>(i);
            return sequence;
        }
        std::vector<std::pair<std::uint64_t, std::uint32_t>> byValue(records_.size());
        for (std::size_t i = 0; i < byValue.size(); ++i) byValue[i] = {records_[i].SortValue, static_cast<std::uint32_t>(i)};
        if (Descending())
            std::sort(byValue.begin(), byValue.end(),
                      [](const auto& a, const auto& b) { return a.first != b.first ? a.first > b.first : a.second < b.second; });
        else
            std::sort(byValue.begin(), byValue.end());
        for (std::size_t i = 0; i < sequence.size(); ++i) sequence[i] = byValue[i].second;
        return sequence;
    }

    const SetsQuery& query_;
    std::vector<Record> records_;
    std::vector<std::uint32_t> nameSizes_; // per record, for the name orders, till ranked
    std::vector<Shared::TextBlocks> texts_; // the ranges' texts; a span's At: where its copy is
    std::vector<FolderText> folders_;           // the folder parts of the paths, each range's once
};

} // namespace

std::vector<FileContentModel> DBContextService::GetFileContentModels() {
    // The scan that stored these records left their log to be copied into the file.
    StorageContext context;
    context.CopyLogSoon();
    std::vector<FileContentModel> rows;
    {
        const LockWaitNote note("read", context);
        // Counted first, so the list is made once at its size.
        RowReader count(context.Database(), R"(SELECT COUNT(*) FROM "FileContentModels")");
        if (count.Step()) rows.reserve(static_cast<std::size_t>(count.Integer(0)));
        RowReader read(context.Database(), SelectFilesSql);
        while (read.Step()) rows.push_back(ReadFileRecord(read));
    }
    return rows;
}

namespace {

// The records of the given keys (sorted, each with its place), in key order, handed to each
// on the calling thread: read slice by slice on several connections and threads, a few
// slices ahead of the one handed over.
class RecordFeed {
public:
    using Places = std::vector<std::pair<std::int64_t, std::uint32_t>>;

    static void Run(Places places, const Interfaces::IFileStorageContextService::StoredSetRecord& each) {
        auto feed = std::make_shared<RecordFeed>(std::move(places));
        const auto helpers = feed->places_.size() < ParallelReadFrom() / 2 ? 0 : std::min(StoreReaders() - 1, feed->slices_.size() - 1);
        feed->window_ = helpers + 2;
        for (std::size_t h = 0; h < helpers; ++h)
            Platform::WorkerPool::Submit([feed] { feed->Help(); }, Platform::WorkerPool::AtExit::MayAbandon);
        feed->Consume(each);
    }

    explicit RecordFeed(Places places) : places_(std::move(places)), slices_((places_.size() + SliceRecords - 1) / SliceRecords) {}

private:
    static constexpr std::size_t SliceRecords = 512;
    // A record as a reader took it: its numbers, and its texts in its slice's one block. The
    // record is made on the thread it is handed to, so its texts are allocated there, as
    // if it had been read there, and the readers' own memory stays a few slices' worth.
    static constexpr std::size_t NoText = std::numeric_limits<std::size_t>::max();
    static constexpr int TextColumns = 6; // AccessKey, Name, CreatedDate, Path, NSHash, ModifiedDate
    struct Row {
        FileContentModel Numbers; // its texts absent
        std::array<std::size_t, TextColumns> At{};
        std::array<std::size_t, TextColumns> Size{};
        std::uint32_t Place = 0;
    };
    struct Slice {
        bool Ready = false;
        std::exception_ptr Failure;
        std::vector<Row> Rows;
        std::string Texts;
    };

    // The columns of SelectFilesSql.
    static void Cut(const RowReader& read, Slice& slice, std::uint32_t place) {
        static constexpr int columns[TextColumns] = {2, 3, 4, 6, 8, 9};
        Row row;
        ReadFileNumbers(read, row.Numbers);
        for (int t = 0; t < TextColumns; ++t) {
            row.Size[t] = NoText;
            if (read.IsNull(columns[t])) continue;
            const auto text = read.TextView(columns[t]);
            if (!text.data()) throw std::bad_alloc();
            row.At[t] = slice.Texts.size();
            row.Size[t] = text.size();
            slice.Texts.append(text);
        }
        row.Place = place;
        slice.Rows.push_back(std::move(row));
    }
    static FileContentModel Made(Row& row, const std::string& texts) {
        auto m = std::move(row.Numbers);
        std::optional<std::string>* fields[TextColumns] = {&m.AccessKey, &m.Name, &m.CreatedDate, &m.Path, &m.NSHash, &m.ModifiedDate};
        for (int t = 0; t < TextColumns; ++t)
            if (row.Size[t] != NoText) fields[t]->emplace(texts, row.At[t], row.Size[t]);
        return m;
    }
    // A reader of slices on one thread, with its own connection and statements.
    struct Reader {
        StorageContext Context;
        // Ends after the statements below are finished (members end in reverse order).
        LockWaitNote Note{"read", Context, true};
        std::optional<RowReader> Range;
        std::optional<RowReader> One;
    };

    // Takes the next slice to read, unless the feed is ending or is far enough ahead.
    std::optional<std::size_t> Take(std::unique_lock<std::mutex>& lock, bool wait) {
        for (;;) {
            if (stop_ || next_ >= slices_.size()) return std::nullopt;
            if (next_ < handed_ + window_) {
                ++reading_;
                return next_++;
            }
            if (!wait) return std::nullopt;
            changed_.wait(lock);
        }
    }

    void ReadSlice(Reader& reader, std::size_t index) {
        auto& slice = slices_[index];
        const auto begin = places_.begin() + static_cast<std::ptrdiff_t>(index * SliceRecords);
        const auto end = places_.begin() + static_cast<std::ptrdiff_t>(std::min(places_.size(), (index + 1) * SliceRecords));
        const auto count = static_cast<std::size_t>(end - begin);
        slice.Rows.reserve(count);
        const auto first = begin->first;
        const auto last = (end - 1)->first;
        // Keys close together are read as one range, stepping over the records not asked
        // for; keys far apart one by one.
        if (static_cast<std::uint64_t>(last - first) < count * 4) {
            if (!reader.Range)
                reader.Range.emplace(reader.Context.Database(), std::string(SelectFilesSql) + R"( WHERE "ID" BETWEEN ? AND ? ORDER BY "ID")");
            auto& read = *reader.Range;
            read.Reset();
            read.Bind(1, first);
            read.Bind(2, last);
            auto next = begin;
            while (next != end && read.Step()) {
                const auto id = read.Integer(0);
                while (next != end && next->first < id) ++next; // gone since the sets were formed
                if (next == end || next->first != id) continue;
                Cut(read, slice, next->second);
                ++next;
            }
        } else {
            if (!reader.One) reader.One.emplace(reader.Context.Database(), std::string(SelectFilesSql) + R"( WHERE "ID" = ?)");
            auto& read = *reader.One;
            for (auto next = begin; next != end; ++next) {
                read.Reset();
                read.Bind(1, next->first);
                if (!read.Step()) continue; // gone since the sets were formed
                Cut(read, slice, next->second);
            }
        }
    }

    // Reads the slice and marks it ready, or failed.
    void Read(std::optional<Reader>& reader, std::size_t index) {
        std::exception_ptr failure;
        try {
            if (!reader) reader.emplace();
            ReadSlice(*reader, index);
        } catch (...) {
            failure = std::current_exception();
        }
        std::lock_guard lock(mutex_);
        slices_[index].Failure = failure;
        slices_[index].Ready = true;
        --reading_;
        changed_.notify_all();
    }

    void Help() {
        std::optional<Reader> reader;
        std::unique_lock lock(mutex_);
        while (const auto index = Take(lock, true)) {
            lock.unlock();
            Read(reader, *index);
            lock.lock();
        }
    }

    // Hands the slices over in order, reading any not yet taken itself.
    void Consume(const Interfaces::IFileStorageContextService::StoredSetRecord& each) {
        std::optional<Reader> reader;
        std::exception_ptr failure;
        for (std::size_t index = 0; index < slices_.size() && !failure; ++index) {
            Slice slice;
            {
                std::unique_lock lock(mutex_);
                while (!slices_[index].Ready) {
                    if (const auto mine = Take(lock, false)) {
                        lock.unlock();
                        Read(reader, *mine);
                        lock.lock();
                    } else {
                        changed_.wait(lock);
                    }
                }
                slice = std::move(slices_[index]);
                slices_[index] = {};
                handed_ = index + 1;
                changed_.notify_all();
            }
            if (slice.Failure) {
                failure = slice.Failure;
                break;
            }
            try {
                for (auto& row : slice.Rows) each(Made(row, slice.Texts), row.Place);
            } catch (...) {
                failure = std::current_exception();
            }
        }
        // No reader is left on the store when this returns.
        {
            std::unique_lock lock(mutex_);
            stop_ = true;
            changed_.notify_all();
            changed_.wait(lock, [&] { return reading_ == 0; });
        }
        reader.reset();
        if (failure) std::rethrow_exception(failure);
    }

    Places places_;
    std::vector<Slice> slices_;
    std::size_t window_ = 2;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::size_t next_ = 0;    // the first slice not taken
    std::size_t handed_ = 0;  // the slices handed over
    std::size_t reading_ = 0; // slices taken and not yet read
    bool stop_ = false;
};

} // namespace

void DBContextService::SetParallelReadFrom(std::size_t records) { parallelReadFrom = records; }

bool DBContextService::ReadStoredSets(const Interfaces::StoredSetsQuery& query, const StoredSetsLayout& layout,
                                      const StoredSetRecord& each) {
    StorageContext().CopyLogSoon();
    // The readers' memory is made on their threads and freed on this one: their arenas give
    // it back as it is freed, so the list made after does not come on top of it.
    const Platform::Memory::PromptReturn promptly;
    // First only the keys of the sets' records in list order: the columns the sorts and
    // groupings need are read and what they held is freed before a single record is made, so
    // the records (which outlive the read) do not sit among those freed blocks.
    std::vector<std::pair<std::int64_t, std::uint32_t>> places; // (key, place in the list)
    std::vector<std::uint32_t> setSizes;
    {
        StoredSetsForming forming(query);
        forming.Read();
        forming.Form(setSizes, places);
    }
    Platform::Memory::ReturnFreedPages();
    layout(std::move(setSizes));
    if (places.empty()) return true;
    // Then the records themselves, in stored order, each handed over with its place.
    std::sort(places.begin(), places.end());
    RecordFeed::Run(std::move(places), each);
    return true;
}

void DBContextService::MigrateDB() {
    try {
        StorageContext context;
        if (!context.GetPendingMigrations().empty()) context.Migrate();
    } catch (const std::exception& e) {
        Platform::Log::Error(Platform::Log::Escaped(e.what()));
        Platform::Log::Information("Migration failed");
    }
}

bool DBContextService::CleanFileContents() {
    return Write("CleanFileContents", [](StorageContext& context) {
        // SQLite as built here overwrites every freed page with zeros, which made emptying a
        // large scan's records write the whole table once more. These records are the next
        // scan's scratch space: their freed pages are left as they are (they are reused).
        // Emptying them starts the records' writes and, like those, does not wait for the
        // disk: lost to a crash, it is lost with the records written after it.
        ScanRecordWrite relaxed(context);
        auto& db = context.Database();
        const int overwrite = db.execAndGet("PRAGMA secure_delete").getInt();
        const std::string restore = std::string("PRAGMA secure_delete = ") + (overwrite == 2 ? "FAST" : overwrite ? "ON" : "OFF");
        db.exec("PRAGMA secure_delete = FAST");
        try {
            context.Statement(Shared::Constants::CLEAN_FILE_CONTENTS_COMMAND).exec();
        } catch (...) {
            db.exec(restore);
            throw;
        }
        db.exec(restore);
    });
}

bool DBContextService::RemoveFileContents(const std::string& filePath) {
    return Write("RemoveFileContents", [&](StorageContext& context) { RemoveFirst(context, "FileContentModels", "Path", filePath); });
}

bool DBContextService::RemoveFileContentsOfPaths(const std::vector<std::string>& filePaths) {
    if (filePaths.empty()) return true;
    return Write("RemoveFileContentsOfPaths", [&](StorageContext& context) {
        // The table has no index on Path: one statement per slice of paths reads it once per
        // slice instead of once per path.
        constexpr std::size_t Slice = 200;
        SQLite::Transaction transaction(context.Database());
        for (std::size_t first = 0; first < filePaths.size(); first += Slice) {
            const auto count = std::min(Slice, filePaths.size() - first);
            std::string sql = R"(DELETE FROM "FileContentModels" WHERE "Path" IN (?)";
            for (std::size_t i = 1; i < count; ++i) sql += ", ?";
            sql += ")";
            auto& remove = context.Statement(sql);
            for (std::size_t i = 0; i < count; ++i) remove.bind(static_cast<int>(i + 1), filePaths[first + i]);
            remove.exec();
        }
        transaction.commit();
    });
}

// ---- Empty folders --------------------------------------------------------------------

bool DBContextService::AddFolders(std::vector<FolderContentModel>& folderContentModels) {
    return Write("AddFolders", [&](StorageContext& context) {
        InsertAll(context, InsertFolderSql, folderContentModels, [](SQLite::Statement& s, const FolderContentModel& m) {
            BindText(s, 2, m.AccessKey);
            BindText(s, 3, m.Name);
            BindText(s, 4, m.CreatedDate);
            BindText(s, 5, m.Path);
            s.bind(6, m.FileCount);
        });
    });
}

std::vector<FolderContentModel> DBContextService::GetFolderContentModels() {
    return ReadAll<FolderContentModel>(SelectFoldersSql, [](const SQLite::Statement& s) {
        FolderContentModel m;
        m.ID = s.getColumn(0).getInt();
        m.AccessKey = Text(s, 1);
        m.Name = Text(s, 2);
        m.CreatedDate = Text(s, 3);
        m.Path = Text(s, 4);
        m.FileCount = s.getColumn(5).getInt();
        return m;
    });
}

bool DBContextService::CleanFolderContents() {
    return Write("CleanFolderContents", [](StorageContext& context) {
        SQLite::Transaction transaction(context.Database());
        context.Statement(R"(DELETE FROM "FolderContentModels")").exec();
        transaction.commit();
    });
}

bool DBContextService::RemoveFolderContents(const std::string& filePath) {
    return Write("RemoveFolderContents", [&](StorageContext& context) { RemoveFirst(context, "FolderContentModels", "Path", filePath); });
}

// ---- Excluded folders -----------------------------------------------------------------

namespace {
void BindExcluded(SQLite::Statement& s, const ExcludeFolderModel& m) { BindText(s, 2, m.ExcludeFolderPath); }
} // namespace

bool DBContextService::AddExcludedFolder(ExcludeFolderModel& model) {
    return Write("AddExcludedFolder", [&](StorageContext& context) {
        std::vector<ExcludeFolderModel> one {model};
        InsertAll(context, InsertExcludedSql, one, BindExcluded);
        model.ID = one.front().ID;
    });
}

bool DBContextService::AddExcludedFolders(std::vector<ExcludeFolderModel>& models) {
    return Write("AddExcludedFolders", [&](StorageContext& context) { InsertAll(context, InsertExcludedSql, models, BindExcluded); });
}

std::vector<ExcludeFolderModel> DBContextService::GetExcludedFolders() {
    return ReadAll<ExcludeFolderModel>(SelectExcludedSql, [](const SQLite::Statement& s) {
        ExcludeFolderModel m;
        m.ID = s.getColumn(0).getInt();
        m.ExcludeFolderPath = Text(s, 1);
        return m;
    });
}

bool DBContextService::RemoveExcludedFolder(const std::string& folderPath) {
    return Write("RemoveExcludedFolder",
        [&](StorageContext& context) { RemoveFirst(context, "ExcludeFolderModels", "ExcludeFolderPath", folderPath); });
}

// ---- Custom extensions ----------------------------------------------------------------

bool DBContextService::AddCustomExtensions(std::vector<CustomExtensionModel>& models) {
    return Write("AddCustomExtensions", [&](StorageContext& context) {
        InsertAll(context, InsertExtensionSql, models,
                  [](SQLite::Statement& s, const CustomExtensionModel& m) { BindText(s, 2, m.Extension); });
    });
}

std::vector<CustomExtensionModel> DBContextService::GetCustomExtensions() {
    return ReadAll<CustomExtensionModel>(SelectExtensionsSql, [](const SQLite::Statement& s) {
        CustomExtensionModel m;
        m.ID = s.getColumn(0).getInt();
        m.Extension = Text(s, 1);
        return m;
    });
}

bool DBContextService::RemoveCustomExtension(const std::string& extension) {
    return Write("RemoveCustomExtension", [&](StorageContext& context) { RemoveFirst(context, "CustomExtensionModels", "Extension", extension); });
}

// ---- Settings -------------------------------------------------------------------------

SettingsModel DBContextService::GetSettings() {
    StorageContext context;
    auto& query = context.Statement(std::string("SELECT \"ID\", ") + SettingsColumns +
                                    " FROM \"Settings\" WHERE \"ID\" = 1");
    SettingsModel m;
    if (query.executeStep()) {
        m.ID = query.getColumn(0).getInt();
        m.Deletion = static_cast<SettingsModel::DeletionMode>(query.getColumn(1).getInt());
        m.DuplicatesSelection = static_cast<SettingsModel::DuplicatesAutoSelection>(query.getColumn(2).getInt());
        m.FolderSelectionMode = static_cast<SettingsModel::FolderSelection>(query.getColumn(3).getInt());
        m.ScanServiceType = static_cast<SettingsModel::ScanType>(query.getColumn(4).getInt());
        m.ScanAlgorithmType = static_cast<SettingsModel::ScanAlgorithm>(query.getColumn(5).getInt());
        m.DeletionPromptMode = static_cast<SettingsModel::DeletionPrompt>(query.getColumn(6).getInt());
        m.SortMethodType = static_cast<SettingsModel::SortMethod>(query.getColumn(7).getInt());
        m.ExcludeFileSizeFilter = static_cast<SettingsModel::ExcludeFileSize>(query.getColumn(8).getInt());
        m.JQTheme = static_cast<SettingsModel::ThemeSelected>(query.getColumn(9).getInt());
        return m;
    }
    query.tryReset();
    // The settings row always has key 1, also on a table whose earlier rows are gone.
    InsertSettings(context, m, 1);
    m.ID = 1;
    return m;
}

void DBContextService::UpdateSettings(const SettingsModel& settings) {
    try {
        StorageContext context;
        if (settings.ID == 0) {
            // A record that was never stored is added as a further row.
            InsertSettings(context, settings, 0);
            return;
        }
        auto& update = context.Statement(
            R"(UPDATE "Settings" SET "Deletion" = ?, "DuplicatesSelection" = ?, "FolderSelectionMode" = ?, )"
            R"("ScanServiceType" = ?, "ScanAlgorithmType" = ?, "DeletionPromptMode" = ?, "SortMethodType" = ?, )"
            R"("ExcludeFileSizeFilter" = ?, "JQTheme" = ? WHERE "ID" = ?)");
        BindSettings(update, settings, 1);
        update.bind(10, settings.ID);
        int changed = update.exec();
        if (changed != 1) {
            throw std::runtime_error("Database operation expected to affect 1 row(s) but actually affected " +
                                     std::to_string(changed) + " row(s).");
        }
    } catch (const std::exception& e) {
        Platform::Log::Error(Platform::Log::Escaped(e.what()));
    }
}

// ---- The store as a whole ------------------------------------------------------------

std::uint64_t DBContextService::WriteFailures() { return g_writeFailures.load(); }

std::string DBContextService::LastWriteFailureText() const {
    const auto failure = LastWriteFailure();
    switch (failure.ErrorCode & 0xFF) {
    case SQLITE_FULL: return Shared::Utility::GetResourceString(Shared::Constants::STORE_NO_SPACE_TEXT);
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return Shared::Utility::GetResourceString(Shared::Constants::STORE_LOCKED_TEXT);
    default: return failure.Message;
    }
}

DBContextService::StoreFailure DBContextService::LastWriteFailure() {
    std::lock_guard lock(g_failureMutex);
    return g_lastFailure;
}

std::optional<DBContextService::StoreProblem> DBContextService::CheckStore() {
    const auto folder = Platform::LocalFolder::Path();
    // The folder must take new files: the database keeps its journal next to itself.
    const auto probe = folder + "/.velmora-write-test";
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return StoreProblem {folder, std::strerror(errno), false};
    ::close(fd);
    ::unlink(probe.c_str());

    const auto path = Platform::LocalFolder::Combine(StorageContext::DatabaseFileName);
    std::error_code ec;
    if (std::filesystem::is_directory(std::filesystem::symlink_status(path, ec)))
        return StoreProblem {path, "It is a folder, not a data file.", true};
    try {
        StorageContext context;
        // A new file is made by the migration itself, which sets its journal mode.
        if (context.DatabaseExists()) {
            auto& check = context.Statement("PRAGMA quick_check");
            std::string verdict = check.executeStep() ? check.getColumn(0).getString() : std::string("no answer");
            check.tryReset();
            if (verdict != "ok") throw std::runtime_error("The data file is damaged: " + verdict);
        }
        if (!context.GetPendingMigrations().empty()) context.Migrate();
    } catch (const std::exception& e) {
        StorageContext::CloseConnection();
        return StoreProblem {path, e.what(), true};
    }
    return std::nullopt;
}

std::string DBContextService::MoveStoreAside() {
    StorageContext::CloseConnection();
    const auto path = Platform::LocalFolder::Combine(StorageContext::DatabaseFileName);
    const auto now = Platform::DateTimeOffset::Now();
    const auto parts = now.ClockParts();
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d-%02d%02d%02d", parts.Year, parts.Month, parts.Day, parts.Hour,
                  parts.Minute, parts.Second);
    std::string aside = path + ".damaged-" + stamp;
    for (int n = 2; std::filesystem::exists(std::filesystem::symlink_status(aside)); ++n)
        aside = path + ".damaged-" + stamp + "-" + std::to_string(n);
    // The journal files belong to the damaged file: left behind, they would be applied to
    // the new one.
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
        const auto from = path + suffix;
        if (std::filesystem::exists(std::filesystem::symlink_status(from)))
            std::filesystem::rename(from, aside + suffix);
    }
    std::filesystem::rename(path, aside);
    Platform::Log::Information("Moved the damaged data file aside: " + aside);
    return aside;
}

} // namespace Velmora::Services
