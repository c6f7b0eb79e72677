// velmora-bench scan: one duplicate scan on the Qt event loop, the way the scan page runs it:
//   velmora-bench scan [--criterion SameContent|SameName|SameSize|SameNameSize|SameAppearance]
//                      [--kind Image|Audio|Video|Doc|Archive|All|Custom]
//                      [--shallow] [--sets FILE] [--jdupes] FOLDER...
// Progress goes to a progress object on the dispatcher whose handler logs each distinct value,
// as the page's does. Prints one line of key=value fields: sets, files, wall seconds, the
// longest time the event loop handled no event from Scan until the scan's work is done
// (ui_stall_ms: the walk, the turn that ends it with its synchronous tail, and the records
// read back as sets on a worker, as the page reads them), when progress first moved above 0 (progress_first_ms,
// from Scan), the longest time progress stood still before it reached 100 (progress_gap_ms; from
// its first move on: moving_gap_ms, ended by the value moving_gap_end)
// and the peak memory by the end of the walk (walk_peak_mb) and in all (peak_mb); with
// --jdupes it then runs "jdupes -r -q" on the same folders and prints its time, the ratio and whether its sets, narrowed to the files this
// scan admits, are the same. --copy-queue-mb MB sets what the store queue may hold while the
// store copies its log; --pace-ms MS how long the walk takes at least for a step of the shown
// value while the store waits for the disk (0: no pacing). With --exit-at MS it does, MS after the start, what the
// program does when its window is closed, and prints how long that took (exit_ms).
// Uses the database and settings of the local folder (VELMORA_DATA_DIR); only the criterion
// and the kind are written into the settings row.
#include "ScanBench.h"

#include "JdupesReference.h"

#include "App/ServiceRegistration.h"
#include "Interfaces/IDuplicatesGroupingService.h"
#include "Platform/Async/Awaitables.h"
#include "Platform/Async/Dispatcher.h"
#include "Platform/Async/FireAndForget.h"
#include "Platform/Async/Progress.h"
#include "Platform/Async/QtDispatcher.h"
#include "Platform/Async/WorkerPool.h"
#include "Platform/Log.h"
#include "Platform/Mvvm/ServiceCollection.h"
#include "Platform/Storage/FutureAccessList.h"
#include "Platform/Storage/StorageFile.h"
#include "Platform/Storage/StorageFileQueryResult.h"
#include "Platform/Storage/StorageFolder.h"
#include "Services/AllFileTypeScanService.h"
#include "Services/ArchiveScanComponentService.h"
#include "Services/AudioScanComponentService.h"
#include "Services/CustomTypeScanComponentService.h"
#include "Services/DBContextService.h"
#include "Services/DocScanComponentService.h"
#include "Services/ImageScanComponentService.h"
#include "Services/ScanService.h"
#include "Services/VideoScanComponentService.h"
#include "Shared/Utility.h"

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <sys/resource.h>
#include <vector>

using namespace Velmora;
using DataModel::Model::SettingsModel;

namespace {

int Usage(const std::string& problem) {
    std::cerr << "velmora-bench: " << problem << "\n"
              << "usage: velmora-bench scan [--criterion SameContent|SameName|SameSize|SameNameSize|SameAppearance]\n"
              << "                          [--kind Image|Audio|Video|Doc|Archive|All|Custom]\n"
              << "                          [--shallow] [--sets FILE] [--jdupes] [--exit-at MS] [--copy-queue-mb MB]\n"
              << "                          [--pace-ms MS] FOLDER...\n";
    return 2;
}

// What the walk's store queue may hold while the store copies its log (--copy-queue-mb, for
// comparing bounds in one build; 0: the walk waits for the copy); the service's own when < 0.
long long g_copyQueueMb = -1;
// The walk's pace while the store waits for the disk (--pace-ms); the service's own when < 0.
long long g_paceMs = -1;

// The sets' paths as the page reads them: formed by the store where it can, else every
// record read back and grouped in memory.
template <typename T>
std::vector<std::vector<std::string>> Sets(SettingsModel::ScanAlgorithm criterion, Interfaces::IFileStorageContextService& store) {
    auto grouping = Shared::Utility::GetDuplicatesGroupingService<T>(criterion);
    std::vector<std::vector<std::string>> sets;
    if (auto query = grouping->StoredSets()) {
        std::vector<std::size_t> firsts; // each set's first place among all the sets' records
        auto layout = [&](std::vector<std::uint32_t> sizes) {
            sets.assign(sizes.size(), {});
            std::size_t at = 0;
            for (std::size_t i = 0; i < sizes.size(); ++i) {
                firsts.push_back(at);
                sets[i].resize(sizes[i]);
                at += sizes[i];
            }
        };
        auto each = [&](DataModel::Model::FileContentModel&& record, std::size_t place) {
            const auto set = static_cast<std::size_t>(std::upper_bound(firsts.begin(), firsts.end(), place) - firsts.begin()) - 1;
            sets[set][place - firsts[set]] = record.Path.value_or("");
        };
        if (store.ReadStoredSets(*query, layout, each)) return sets;
        sets.clear();
    }
    for (const auto& group : grouping->GetGroups(store.GetFileContentModels())) {
        sets.emplace_back();
        for (const auto& m : group.Items) sets.back().push_back(m.Path.value_or(""));
    }
    return sets;
}

} // namespace

namespace {

double PeakMegabytes() {
    struct rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

struct Outcome {
    std::vector<std::vector<std::string>> Sets;
    std::set<std::string> Admitted; // every file the scan's queries hold
    double Seconds = 0;
    double LastProgress = -1;
    bool ProgressWentBack = false;
    double Peak = 0; // by the time the sets are made
    double WalkPeak = 0; // by the end of the walk, before the records are read back
    double QuerySeconds = 0; // from the start until the queries are counted
    double WalkSeconds = 0;  // from the start until the walk has ended
    bool Scanning = false; // from the set-up until the sets are made
    std::chrono::steady_clock::time_point ScanStart;
    double ProgressFirstMs = -1; // when progress first moved above 0, from ScanStart
    // The longest time progress stood still, from ScanStart until it reached 100.
    double ProgressGapMs = 0;
    // The same once progress has first moved: the walk's own stands, without the count before it.
    double MovingGapMs = 0;
    double MovingGapEnd = 0; // the progress value that ended it
    std::chrono::steady_clock::time_point ProgressMoved;
    std::exception_ptr Failure;
    bool Done = false;
};

// The scan page's road: set-up, a token per folder, the queries, the walk with progress,
// then the records read back and grouped.
Platform::FireAndForget RunScan(SettingsModel::ScanAlgorithm criterion, SettingsModel::ScanType kind,
                                std::vector<std::string> folders, bool shallow, bool jdupes, Outcome* outcome) {
    try {
        auto db = std::make_shared<Services::DBContextService>();
        auto started = std::chrono::steady_clock::now();
        db->MigrateDB();
        auto settings = db->JQSettings();
        settings.ScanAlgorithmType = criterion;
        settings.ScanServiceType = kind;
        db->UpdateSettings(settings);
        db->CleanFileContents();

        std::shared_ptr<Interfaces::IScanComponentService> component;
        switch (kind) {
        case SettingsModel::ScanType::Image: component = std::make_shared<Services::ImageScanComponentService>(); break;
        case SettingsModel::ScanType::Audio: component = std::make_shared<Services::AudioScanComponentService>(); break;
        case SettingsModel::ScanType::Video: component = std::make_shared<Services::VideoScanComponentService>(); break;
        case SettingsModel::ScanType::Doc: component = std::make_shared<Services::DocScanComponentService>(); break;
        case SettingsModel::ScanType::Archive: component = std::make_shared<Services::ArchiveScanComponentService>(); break;
        case SettingsModel::ScanType::Custom: component = std::make_shared<Services::CustomTypeScanComponentService>(); break;
        default: component = std::make_shared<Services::AllFileTypeScanService>(); break;
        }
        auto scan = std::dynamic_pointer_cast<Services::ScanService>(Platform::Ioc::Default().GetService<Interfaces::IScanService>());
        if (!scan) throw std::runtime_error("The scan service is not registered.");
        if (g_copyQueueMb >= 0) scan->SetStoreQueueBytesWhileCopying(static_cast<std::size_t>(g_copyQueueMb) << 20);
        if (g_paceMs >= 0) scan->SetCopyPaceStep(std::chrono::milliseconds(g_paceMs));
        outcome->ScanStart = std::chrono::steady_clock::now();
        outcome->Scanning = true;
        scan->Initialize(db, component);
        std::vector<Models::FolderModel> models;
        for (const auto& path : folders) {
            Models::FolderModel m;
            m.Folder = co_await Platform::Storage::StorageFolder::GetFolderFromPathAsync(path);
            m.FolderPath = m.Folder->Path();
            m.FolderName = m.Folder->Name();
            m.FolderToken = Platform::Storage::FutureAccessList::Add(m.Folder);
            m.IsDeepScanEnabled = !shallow;
            models.push_back(std::move(m));
        }
        auto progress = std::make_shared<Platform::Progress<double>>([outcome](double value) {
            if (value < outcome->LastProgress) outcome->ProgressWentBack = true;
            if (value > 0 && outcome->ProgressFirstMs < 0)
                outcome->ProgressFirstMs =
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - outcome->ScanStart).count();
            // As the page does: one line per distinct value (the walk reports once per file).
            if (value == outcome->LastProgress) return;
            if (outcome->LastProgress < 100) {
                auto now = std::chrono::steady_clock::now();
                auto from = std::max(outcome->ProgressMoved, outcome->ScanStart);
                const auto gap = std::chrono::duration<double, std::milli>(now - from).count();
                outcome->ProgressGapMs = std::max(outcome->ProgressGapMs, gap);
                if (outcome->LastProgress > 0 && gap > outcome->MovingGapMs) {
                    outcome->MovingGapMs = gap;
                    outcome->MovingGapEnd = value;
                }
                outcome->ProgressMoved = now;
            }
            outcome->LastProgress = value;
            char text[32];
            std::snprintf(text, sizeof text, "%g", value);
            Platform::Log::Information(std::string("Progress: ") + text);
        });
        // As the page does: the count before the walk is shown too.
        scan->ReportCountTo(progress);
        co_await scan->GetQueryListFromFolderModels(models);
        outcome->QuerySeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        co_await scan->ProcessFiles(progress);
        outcome->WalkPeak = PeakMegabytes();
        outcome->WalkSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        // The sets are made off the event loop, as the page reads its list; what the walk
        // leaves on the event loop after its last wait still counts.
        auto makeSets = [db, criterion] {
            return criterion == SettingsModel::ScanAlgorithm::SameName || criterion == SettingsModel::ScanAlgorithm::SameNameSize
                       ? Sets<std::string>(criterion, *db)
                       : Sets<std::uint64_t>(criterion, *db);
        };
        outcome->Sets = co_await Platform::RunOnWorker(std::move(makeSets));
        outcome->Scanning = false;
        outcome->Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

        outcome->Peak = PeakMegabytes();
        // Outside the timing: the files the scan admits, to narrow a reference's sets to.
        for (const auto& m : (jdupes ? models : std::vector<Models::FolderModel>{})) {
            auto query = m.Folder->CreateFileQueryWithOptions(*scan->SearchQueryOptions());
            auto files = co_await query->GetFilesAsync();
            for (const auto& f : files) outcome->Admitted.insert(f->Path());
        }
    } catch (...) {
        outcome->Failure = std::current_exception();
    }
    outcome->Scanning = false;
    // The heartbeat ends the event loop at its next tick, so this turn's length is counted too.
    outcome->Done = true;
}

} // namespace

int RunScanBench(int argc, char** argv, const std::vector<std::string>& allArgs) {
    const std::vector<std::string> args(allArgs.begin() + 1, allArgs.end());
    const std::map<std::string, SettingsModel::ScanAlgorithm> criteria{
        {"SameContent", SettingsModel::ScanAlgorithm::SameContent}, {"SameName", SettingsModel::ScanAlgorithm::SameName},
        {"SameSize", SettingsModel::ScanAlgorithm::SameSize}, {"SameNameSize", SettingsModel::ScanAlgorithm::SameNameSize},
        {"SameAppearance", SettingsModel::ScanAlgorithm::SameAppearance}};
    const std::map<std::string, SettingsModel::ScanType> kinds{
        {"Image", SettingsModel::ScanType::Image}, {"Audio", SettingsModel::ScanType::Audio},
        {"Video", SettingsModel::ScanType::Video}, {"Doc", SettingsModel::ScanType::Doc},
        {"Archive", SettingsModel::ScanType::Archive}, {"All", SettingsModel::ScanType::All},
        {"Custom", SettingsModel::ScanType::Custom}};

    auto criterion = SettingsModel::ScanAlgorithm::SameContent;
    auto kind = SettingsModel::ScanType::All;
    bool shallow = false;
    bool jdupes = false;
    int exitAt = -1;
    std::string setsFile;
    std::vector<std::string> folders;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const auto& a = args[i];
        auto value = [&](const char* what) -> const std::string* {
            if (i + 1 >= args.size()) return nullptr;
            (void)what;
            return &args[++i];
        };
        if (a == "--criterion") {
            auto v = value("criterion");
            if (!v || !criteria.contains(*v)) return Usage("unknown or missing criterion");
            criterion = criteria.at(*v);
        } else if (a == "--kind") {
            auto v = value("kind");
            if (!v || !kinds.contains(*v)) return Usage("unknown or missing kind");
            kind = kinds.at(*v);
        } else if (a == "--jdupes") {
            jdupes = true;
        } else if (a == "--exit-at") {
            auto v = value("exit-at");
            if (!v) return Usage("--exit-at needs milliseconds");
            try {
                exitAt = std::stoi(*v);
            } catch (const std::exception&) {
                return Usage("--exit-at needs milliseconds");
            }
        } else if (a == "--copy-queue-mb") {
            auto v = value("copy-queue-mb");
            try {
                g_copyQueueMb = v ? std::stoll(*v) : -1;
            } catch (const std::exception&) {
                g_copyQueueMb = -1;
            }
            if (g_copyQueueMb < 0) return Usage("--copy-queue-mb needs megabytes");
        } else if (a == "--pace-ms") {
            auto v = value("pace-ms");
            try {
                g_paceMs = v ? std::stoll(*v) : -1;
            } catch (const std::exception&) {
                g_paceMs = -1;
            }
            if (g_paceMs < 0) return Usage("--pace-ms needs milliseconds");
        } else if (a == "--shallow") {
            shallow = true;
        } else if (a == "--sets") {
            auto v = value("sets");
            if (!v || v->empty()) return Usage("--sets needs a file name");
            setsFile = *v;
        } else if (a.starts_with("--")) {
            return Usage("unknown option " + a);
        } else {
            std::error_code ec;
            if (!std::filesystem::is_directory(a, ec)) return Usage("not a folder: " + a);
            folders.push_back(std::filesystem::absolute(a).lexically_normal().string());
        }
    }
    if (folders.empty()) return Usage("no folder given");


    try {
        QCoreApplication app(argc, argv);
        Platform::Dispatcher::SetCurrent(std::make_shared<Platform::QtDispatcher>());
        Shared::Utility::ConfigureLogger();
        // The program's own service table, image services included.
        App::ServiceRegistration::RegisterServices();

        // A 1 ms heartbeat: the longest gap between two of its ticks is the longest time the
        // event loop could not handle an event.
        using Clock = std::chrono::steady_clock;
        double stallMs = 0;
        double stallEndMs = 0; // when the longest stall ended, from Scan
        Outcome outcome;
        auto lastTick = Clock::now();
        QTimer heartbeat;
        heartbeat.setTimerType(Qt::PreciseTimer);
        heartbeat.setInterval(1);
        bool counting = false;
        QObject::connect(&heartbeat, &QTimer::timeout, [&] {
            auto now = Clock::now();
            // Gaps are counted from the scan's set-up on, not from the page's own before it,
            // up to and including the gap that ends at the first tick after the work is done.
            if (outcome.Scanning || counting) {
                auto gap = std::chrono::duration<double, std::milli>(now - std::max(lastTick, outcome.ScanStart)).count();
                if (gap > stallMs) {
                    stallMs = gap;
                    stallEndMs = std::chrono::duration<double, std::milli>(now - outcome.ScanStart).count();
                }
            }
            counting = outcome.Scanning;
            lastTick = now;
            if (outcome.Done) QCoreApplication::quit();
        });
        QTimer::singleShot(0, [&] {
            lastTick = Clock::now();
            heartbeat.start();
            RunScan(criterion, kind, folders, shallow, jdupes, &outcome);
        });
        if (exitAt >= 0) {
            // What the program does when its window is closed, timed until the workers end.
            QTimer::singleShot(exitAt, [&] {
                auto begun = Clock::now();
                if (auto scan = Platform::Ioc::Default().GetService<Interfaces::IScanService>()) scan->Stop();
                Platform::Dispatcher::Current().Close();
                Platform::WorkerPool::Shutdown();
                std::printf("exit_at_ms=%d exit_ms=%.0f scanning=%s\n", exitAt,
                            std::chrono::duration<double, std::milli>(Clock::now() - begun).count(), outcome.Done ? "no" : "yes");
                std::fflush(stdout);
                std::_Exit(0);
            });
        }
        app.exec();
        heartbeat.stop();
        if (outcome.Failure) std::rethrow_exception(outcome.Failure);
        if (!outcome.Done) throw std::runtime_error("The scan did not finish.");

        std::size_t files = 0;
        for (const auto& s : outcome.Sets) files += s.size();
        if (!setsFile.empty()) {
            std::ofstream out(setsFile, std::ios::trunc);
            for (const auto& s : outcome.Sets) {
                for (const auto& p : s) out << p << "\n";
                out << "\n";
            }
            if (!out) throw std::runtime_error("Cannot write " + setsFile);
        }
        std::printf("sets=%zu files=%zu seconds=%.3f ui_stall_ms=%.1f stall_end_ms=%.0f progress_first_ms=%.0f progress_gap_ms=%.0f "
                    "moving_gap_ms=%.0f moving_gap_end=%g walk_peak_mb=%.1f peak_mb=%.1f%s",
                    outcome.Sets.size(), files, outcome.Seconds, stallMs, stallEndMs, outcome.ProgressFirstMs, outcome.ProgressGapMs,
                    outcome.MovingGapMs, outcome.MovingGapEnd,
                    outcome.WalkPeak, outcome.Peak,
                    outcome.ProgressWentBack ? " progress_went_back=yes" : "");
        std::printf(" query_seconds=%.3f walk_seconds=%.3f", outcome.QuerySeconds, outcome.WalkSeconds);
        if (jdupes) {
            auto reference = RunJdupes(folders);
            auto ours = Narrowed(outcome.Sets, outcome.Admitted);
            auto theirs = Narrowed(reference.Sets, outcome.Admitted);
            std::printf(" jdupes_seconds=%.3f ratio=%.2f same_sets=%s", reference.Seconds, outcome.Seconds / reference.Seconds, ours == theirs ? "yes" : "no");
        }
        std::printf("\n");
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "velmora-bench: " << e.what() << "\n";
        return 1;
    }
}
