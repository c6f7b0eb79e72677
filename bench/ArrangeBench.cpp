/*
 * Times two jobs of a view model in one event-loop session, arranging and then sorting, over a
 * store filled with made-up records. A coroutine runs the arrangement and notes its end, while a
 * timer callback measures stalls, starts the sort and ends the loop. Both work on Run values that
 * live on the stack of the function running the loop. The data folder is chosen before the
 * services are registered and removed after the loop has ended.
 */
#include "ArrangeBench.h"

#include "App/ServiceRegistration.h"
#include "Platform/Async/Dispatcher.h"
#include "Platform/Async/FireAndForget.h"
#include "Platform/Async/QtDispatcher.h"
#include "Platform/Mvvm/ServiceCollection.h"
#include "Services/DBContextService.h"
#include "Services/DocScanComponentService.h"
#include "ViewModels/ScanDuplicatesPageVM.h"

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iostream>
#include <stdexcept>

using namespace Velmora;

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

} // namespace

// Names and paths are unique because both hold set and member: set 1, member 0 becomes
// /bench/folder7/file1-0.bin.
std::vector<DataModel::Model::FileContentModel> SyntheticRecords(std::size_t sets) {
    std::vector<DataModel::Model::FileContentModel> records;
    auto add = [&](std::size_t set, std::size_t member, std::uint64_t hash) {
        DataModel::Model::FileContentModel r;
        r.Name = "file" + std::to_string(set) + "-" + std::to_string(member) + ".bin";
        r.Path = "/bench/folder" + std::to_string((set * 7 + member) % 5000) + "/" + *r.Name;
        r.FileSize = 10000 + set;
        r.Hash = hash;
        r.AccessKey = "token";
        r.CreatedDate = "March 05, 2024 - 02:07 PM";
        r.CreatedDateStamp = Platform::DateTimeOffset::Now();
        records.push_back(std::move(r));
    };
    for (std::size_t set = 0; set < sets; ++set) {
        // Sizes cycle through 2, 3 and 4, so three sets give 9 members and, with one unmatched
        // file each, 12 records.
        const std::size_t members = 2 + set % 3;
        // The factor is odd, so even with 64-bit wraparound no two sets share a key.
        for (std::size_t m = 0; m < members; ++m) add(set, m, 0x9e3779b97f4a7c15ULL * (set + 1));
        // A file of the same size whose content matches nothing: stored with its own key.
        add(set, members, 0x9e3779b97f4a7c15ULL * (set + 1) + 1);
    }
    return records;
}

namespace {

struct Run {
    bool Started = false;
    bool Done = false;
    Clock::time_point Start, End;
    double StallMs = 0;
    std::exception_ptr Failure;
};

// The shared pointer is taken by value so the coroutine frame keeps the view model alive across
// the await; run must outlive the coroutine. An exception is stored because the caller does not
// await the result.
Platform::FireAndForget Arrange(std::shared_ptr<ViewModels::ScanDuplicatesPageVM> vm, Run* run) {
    try {
        co_await vm->ArrangeDuplicates();
    } catch (...) {
        run->Failure = std::current_exception();
    }
    run->End = Clock::now();
    run->Done = true;
}

} // namespace

int RunArrangeBench(int argc, char** argv, const std::vector<std::string>& args) {
    std::size_t sets = 0;
    std::string sortKey = "ByName";
    bool usage = args.size() != 2 && !(args.size() == 4 && args[2] == "--sort");
    if (!usage) {
        usage = std::from_chars(args[1].data(), args[1].data() + args[1].size(), sets).ec != std::errc() || sets == 0;
        if (args.size() == 4) sortKey = args[3];
    }
    if (usage) {
        std::cerr << "usage: velmora-bench arrange N [--sort KEY]   (N duplicate sets, N > 0)\n";
        return 2;
    }
    // A private data folder: the page empties the store it works on.
    auto base = (std::filesystem::temp_directory_path() / "velmora-arrange-XXXXXX").string();
    // mkdtemp overwrites the X's inside base, so base names the real folder from here on.
    if (!::mkdtemp(base.data())) {
        std::cerr << "velmora-bench: cannot make a temporary folder\n";
        return 1;
    }
    ::setenv("VELMORA_DATA_DIR", base.c_str(), 1);
    int status = 0;
    try {
        QCoreApplication app(argc, argv);
        Platform::Dispatcher::SetCurrent(std::make_shared<Platform::QtDispatcher>());
        App::ServiceRegistration::RegisterServices();
        auto vm = ViewModels::ScanDuplicatesPageVM::Create();
        vm->ScanComponentService = std::make_shared<Services::DocScanComponentService>();
        {
            // The block frees the records and the store object before anything is timed.
            auto records = SyntheticRecords(sets);
            Services::DBContextService db;
            if (!db.AddFiles(records)) throw std::runtime_error("The records could not be stored.");
        }

        Run arrange, sort;
        Run* current = &arrange;
        auto lastTick = Clock::now();
        // A 1 ms heartbeat: the longest gap between two of its ticks while a run goes is the
        // longest time the event loop could not handle an event.
        QTimer heartbeat;
        heartbeat.setTimerType(Qt::PreciseTimer);
        heartbeat.setInterval(1);
        QObject::connect(&heartbeat, &QTimer::timeout, [&] {
            const auto now = Clock::now();
            // The gap is cut at the run's start: with the last tick at 4 ms, the start at 10 and
            // now at 15, it counts 5 ms, not 11.
            if (current->Started) current->StallMs = std::max(current->StallMs, Ms(now - std::max(lastTick, current->Start)));
            lastTick = now;
            if (current == &arrange && arrange.Done) {
                if (arrange.Failure) {
                    QCoreApplication::quit();
                    return;
                }
                // Switched before the command runs, so time spent inside Execute counts as sort
                // time and shows up as a stall at the next tick.
                current = &sort;
                sort.Started = true;
                sort.Start = Clock::now();
                vm->SortCommand->Execute(std::any(sortKey));
            } else if (current == &sort && !sort.Done && !vm->IsBusy()) {
                // The sort's end is the first tick that finds the view model free; the loop quits
                // one tick later.
                sort.End = now;
                sort.Done = true;
            } else if (current == &sort && sort.Done) {
                QCoreApplication::quit();
            }
        });
        QTimer::singleShot(0, [&] {
            lastTick = Clock::now();
            heartbeat.start();
            arrange.Started = true;
            arrange.Start = Clock::now();
            Arrange(vm, &arrange);
        });
        app.exec();
        heartbeat.stop();
        // Rethrown here so the handler below sets status 1 and the folder is still removed.
        if (arrange.Failure) std::rethrow_exception(arrange.Failure);
        std::size_t headers = 0;
        for (const auto& row : *vm->FileContentModels()) headers += row->DuplicateSetCount > 0 ? 1 : 0;
        std::printf("sets=%zu rows=%zu seconds=%.3f ui_stall_ms=%.1f sort_key=%s sort_seconds=%.3f sort_ui_stall_ms=%.1f\n",
                    headers, vm->FileContentModels()->size(), Ms(arrange.End - arrange.Start) / 1000, arrange.StallMs,
                    sortKey.c_str(), Ms(sort.End - sort.Start) / 1000, sort.StallMs);
    } catch (const std::exception& e) {
        std::cerr << "velmora-bench: " << e.what() << "\n";
        status = 1;
    }
    std::error_code ec;
    std::filesystem::remove_all(base, ec);
    return status;
}
