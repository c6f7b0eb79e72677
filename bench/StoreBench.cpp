// velmora-bench store FROM_DB [--rounds N] [--batch N] [--per-write N] [--key FileSize|Hash|Name|NSHash]
//                    [--parallel-from N]
// The store's own cost, away from the walk: takes the file records of a store a scan left
// (FROM_DB, e.g. a data folder's data.db, only read), writes them into the store of the local
// folder (VELMORA_DATA_DIR, emptied first) the way a scan's store lane does (batches of
// --batch records, --per-write batches in one write), then reads them back as sets the way
// the page does (key --key, stored order). Per round prints the wall and thread CPU time of
// the write and the read-back, and the microseconds per record of the write.
#include "StoreBench.h"

#include "Interfaces/StoredSetsQuery.h"
#include "Platform/DateTimeText.h"
#include "Services/DBContextService.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <iostream>
#include <map>
#include <string>
#include <vector>

using namespace Velmora;
using DataModel::Model::FileContentModel;

namespace {

using Clock = std::chrono::steady_clock;

// CPU time is that of the calling thread alone, so work the store hands to other threads shows up
// in the wall time but not in this figure. Only the difference of two readings means anything.
double ThreadCpuSeconds() {
    timespec t {};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

double Since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

std::optional<std::string> Text(SQLite::Statement& s, int index) {
    // A NULL column becomes nullopt rather than empty text, so a record written back keeps the
    // difference between no value and an empty one.
    auto c = s.getColumn(index);
    if (c.isNull()) return std::nullopt;
    return c.getString();
}

// Loads every record into memory up front, so that reading FROM_DB never falls inside a timed
// part. The database is opened read-only, and ordering by ID hands the records over in the same
// sequence on every run.
std::vector<FileContentModel> ReadSource(const std::string& path) {
    SQLite::Database db(path, SQLite::OPEN_READONLY);
    SQLite::Statement s(db, R"(SELECT "FileSize", "AccessKey", "Name", "CreatedDate", "CreatedDateStamp", "Path", "Hash", )"
                            R"("NSHash", "ModifiedDate", "SimHash" FROM "FileContentModels" ORDER BY "ID")");
    std::vector<FileContentModel> records;
    while (s.executeStep()) {
        FileContentModel m;
        // SQLite integers are signed 64-bit, so the cast brings back unsigned values above the
        // signed range: a stored -1 reads as 18446744073709551615. Hash and SimHash below rely on
        // the same cast. The column indexes follow the order of the SELECT list and must change
        // with it.
        m.FileSize = static_cast<std::uint64_t>(s.getColumn(0).getInt64());
        m.AccessKey = Text(s, 1);
        m.Name = Text(s, 2);
        m.CreatedDate = Text(s, 3);
        m.CreatedDateStamp = Platform::DateTimeText::ParseDatabaseText(s.getColumn(4).getString());
        m.Path = Text(s, 5);
        m.Hash = static_cast<std::uint64_t>(s.getColumn(6).getInt64());
        m.NSHash = Text(s, 7);
        m.ModifiedDate = Text(s, 8);
        m.SimHash = static_cast<std::uint64_t>(s.getColumn(9).getInt64());
        records.push_back(std::move(m));
    }
    return records;
}

// Returns the exit code 2 so that callers can write return Usage(...). Code 1 is kept for a run
// that started and then failed.
int Usage(const std::string& why) {
    std::cerr << "velmora-bench store: " << why
              << "\nusage: velmora-bench store FROM_DB [--rounds N] [--batch N] [--per-write N] [--key FileSize|Hash|Name|NSHash]\n"
                 "                          [--parallel-from N]\n";
    return 2;
}

} // namespace

int RunStoreBench(const std::vector<std::string>& args) {
    using Key = Interfaces::StoredSetsQuery::Key;
    const std::map<std::string, Key> keys {{"FileSize", Key::FileSize}, {"Hash", Key::Hash}, {"Name", Key::Name}, {"NSHash", Key::NSHash}};
    std::string from;
    long rounds = 3, batch = 100, perWrite = 4, parallelFrom = 0;
    auto key = Key::FileSize;
    // args[0] is skipped; options and FROM_DB may come in any order after it.
    for (std::size_t i = 1; i < args.size(); ++i) {
        const auto& a = args[i];
        // Takes the argument after the option and moves i onto it, so the loop does not see the
        // value again as a positional argument. A missing value, text that std::stol rejects, zero
        // and negative numbers all give false.
        const auto number = [&](long& into) {
            if (i + 1 >= args.size()) return false;
            try {
                into = std::stol(args[++i]);
            } catch (const std::exception&) {
                return false;
            }
            return into > 0;
        };
        if (a == "--rounds") {
            if (!number(rounds)) return Usage("--rounds needs a positive number");
        } else if (a == "--batch") {
            if (!number(batch)) return Usage("--batch needs a positive number");
        } else if (a == "--per-write") {
            if (!number(perWrite)) return Usage("--per-write needs a positive number");
        } else if (a == "--parallel-from") {
            if (!number(parallelFrom)) return Usage("--parallel-from needs a positive number");
            // Applied while parsing, before the store below is constructed. Without the option the
            // call is not made and the service keeps its own setting; the initial 0 is never
            // passed on.
            Services::DBContextService::SetParallelReadFrom(static_cast<std::size_t>(parallelFrom));
        } else if (a == "--key") {
            // The lookup is checked first because keys.at would throw on an unknown name, and this
            // loop runs outside the try block.
            if (i + 1 >= args.size() || !keys.contains(args[i + 1])) return Usage("unknown or missing key");
            key = keys.at(args[++i]);
        } else if (a.starts_with("--") || !from.empty()) {
            // Also catches a second positional argument, since only one FROM_DB is accepted.
            return Usage("unknown argument " + a);
        } else {
            from = a;
        }
    }
    if (from.empty()) return Usage("no store to take the records from");
    try {
        const auto source = ReadSource(from);
        // Stopping here also keeps the division by source.size() in the printed line away from
        // zero.
        if (source.empty()) return Usage("no file records in " + from);
        Services::DBContextService store;
        store.MigrateDB();
        for (long round = 0; round < rounds; ++round) {
            // Each round starts from an emptied store, so later rounds do not pay for the rows of
            // earlier ones.
            if (!store.CleanFileContents()) throw std::runtime_error("cannot empty the store");
            // Made before the clock starts, as the walk makes them on its own threads.
            std::vector<std::vector<std::vector<FileContentModel>>> writes;
            // Splits the records into writes of batches. With 1050 records and the defaults of 100
            // and 4, the first two writes hold 400 records each and the third holds batches of
            // 100, 100 and 50. The records are copied, because source is needed again in the next
            // round.
            for (std::size_t at = 0; at < source.size();) {
                auto& write = writes.emplace_back();
                for (long b = 0; b < perWrite && at < source.size(); ++b) {
                    const auto end = std::min(source.size(), at + static_cast<std::size_t>(batch));
                    write.emplace_back(source.begin() + static_cast<std::ptrdiff_t>(at), source.begin() + static_cast<std::ptrdiff_t>(end));
                    at = end;
                }
            }
            auto start = Clock::now();
            auto cpu = ThreadCpuSeconds();
            for (auto& write : writes)
                if (!store.AddFileBatches(write)) throw std::runtime_error("a write failed");
            const double writeSeconds = Since(start), writeCpu = ThreadCpuSeconds() - cpu;
            // Frees the copies between the two timed parts, so their destruction counts in
            // neither.
            writes.clear();

            Interfaces::StoredSetsQuery query;
            query.SetKey = key;
            std::size_t sets = 0, records = 0;
            start = Clock::now();
            cpu = ThreadCpuSeconds();
            // The first callback gives the number of sets as the length of the size list; the
            // second only counts the records handed back, so the time is not spent on keeping
            // them.
            store.ReadStoredSets(
                query, [&](std::vector<std::uint32_t> sizes) { sets = sizes.size(); },
                [&](FileContentModel&&, std::size_t) { ++records; });
            const double readSeconds = Since(start), readCpu = ThreadCpuSeconds() - cpu;
            // The cost per record is wall time, not CPU time: 50000 records written in 0.5 s print
            // as 10.00.
            std::printf("round=%ld records=%zu write_seconds=%.3f write_cpu=%.3f write_us_per_record=%.2f read_seconds=%.3f "
                        "read_cpu=%.3f sets=%zu listed=%zu\n",
                        round + 1, source.size(), writeSeconds, writeCpu, writeSeconds * 1e6 / static_cast<double>(source.size()),
                        readSeconds, readCpu, sets, records);
            // Flushed per round so that each line appears at once even when the output goes to a
            // pipe or file.
            std::fflush(stdout);
        }
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "velmora-bench store: " << e.what() << "\n";
        return 1;
    }
}
