// velmora-bench page-scan [--criterion C] [--sort KEY] [--events] FOLDER...
// velmora-bench page-scan [--criterion C] [--sort KEY] --stored N
// Opens the duplicate-scan page in an offscreen window on the Qt event loop, adds the
// folders through the page's drop handler and presses Scan; once the result list is filled
// and the page is idle (results shown, isAnalyzing false, the rows free again) it presses
// Sort with KEY (default "ByName") and waits until the page is idle again. For each of the
// two phases it measures the gaps between painted frames and between ticks of a 5 ms timer
// (how long the event loop was held); for the scan also when the progress bar first moved.
// Last it opens the "Select by folder" menu and times the way from the call to the next
// painted frame. Also prints the peak memory (peak_mb) by the end. A scan that finds no
// duplicate ends the run once the page has reset itself (nothing_found=yes; no Sort). With --stored N no folder is scanned: N made-up duplicate sets (see
// ArrangeBench.h) are stored and the page arranges them as after a scan, so lists of any
// length can be measured. --criterion (SameContent, SameName, SameSize, SameNameSize or
// SameAppearance) is written into the settings row first, as the settings page would; without
// it the stored setting holds. Prints one line of key=value fields. With --events two more
// lines tell the longest hold of the loop in each phase: each event over 1 ms as
// "type:receiver:ms" (QEvent type numbers), smaller ones summed by kind, and the time spent
// outside any event.
// Uses the local folder of VELMORA_DATA_DIR (a fresh temporary one when unset).
#include "PageScanFrames.h"

#include "ArrangeBench.h"

#include "App/ServiceRegistration.h"
#include "Platform/Async/Dispatcher.h"
#include "Platform/Async/FireAndForget.h"
#include "Platform/Async/QtDispatcher.h"
#include "Services/AllFileTypeScanService.h"
#include "Services/DBContextService.h"
#include "Shared/Utility.h"
#include "Views/Navigation/Frame.h"
#include "Views/Navigation/PageRegistry.h"
#include "Views/Pages/ScanDuplicatesPage.h"
#include "Views/Thumbnails/ThumbnailProvider.h"
#include "Views/Thumbnails/ThumbnailUrl.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <sys/resource.h>
#include <time.h>
#include <vector>

namespace Velmora::Bench {

namespace {

struct Gaps {
    qint64 last = -1;
    std::vector<qint64> all;
    // Where the longest gap ended, and the progress then.
    qint64 longestEnd = 0;
    double progressThen = 0;
    void Tick(qint64 now, double progress) {
        if (last >= 0) {
            if (all.empty() || now - last > Longest()) {
                longestEnd = now;
                progressThen = progress;
            }
            all.push_back(now - last);
        }
        last = now;
    }
    qint64 Longest() const { return all.empty() ? 0 : *std::max_element(all.begin(), all.end()); }
    qint64 Percentile(double p) const {
        if (all.empty()) return 0;
        auto sorted = all;
        std::sort(sorted.begin(), sorted.end());
        return sorted[static_cast<std::size_t>(p * static_cast<double>(sorted.size() - 1))];
    }
};

// Every event the application delivers from the event loop (not those sent from inside
// another), timed: with --events the longest hold of the loop is told event by event.
class TimedApplication : public QGuiApplication {
public:
    using QGuiApplication::QGuiApplication;
    struct Delivered {
        qint64 startNs, endNs;
        int type;
        const char* receiver;
    };
    QElapsedTimer clock;
    bool recording = false;
    std::vector<Delivered> since; // the events since the last tick
    bool notify(QObject* receiver, QEvent* event) override {
        if (!recording || depth_ > 0) return QGuiApplication::notify(receiver, event);
        const auto type = static_cast<int>(event->type());
        const char* name = receiver->metaObject()->className();
        ++depth_;
        const auto start = clock.nsecsElapsed();
        bool result = false;
        try {
            result = QGuiApplication::notify(receiver, event);
        } catch (...) {
            --depth_;
            throw;
        }
        --depth_;
        since.push_back({start, clock.nsecsElapsed(), type, name});
        return result;
    }

private:
    int depth_ = 0;
};

// "type:receiver:ms" of each event over 1 ms in a hold, then the time outside any event.
std::string DescribeHold(const std::vector<TimedApplication::Delivered>& events, qint64 fromNs, qint64 toNs) {
    std::string text;
    qint64 inEvents = 0;
    std::map<std::pair<int, std::string>, std::pair<int, qint64>> small; // the rest, summed by kind
    for (const auto& e : events) {
        const auto from = std::max(e.startNs, fromNs), to = std::min(e.endNs, toNs);
        if (to <= from) continue;
        inEvents += to - from;
        if (to - from >= 1000000) {
            char cell[160];
            std::snprintf(cell, sizeof cell, "%s%d:%s:%.1f", text.empty() ? "" : ",", e.type, e.receiver,
                          static_cast<double>(to - from) / 1e6);
            text += cell;
        } else {
            auto& sum = small[{e.type, e.receiver}];
            ++sum.first;
            sum.second += to - from;
        }
    }
    for (const auto& [kind, sum] : small) {
        if (sum.second < 500000) continue;
        char cell[160];
        std::snprintf(cell, sizeof cell, ",%dx%d:%s:%.1f", sum.first, kind.first, kind.second.c_str(),
                      static_cast<double>(sum.second) / 1e6);
        text += cell;
    }
    char rest[64];
    std::snprintf(rest, sizeof rest, ",outside:%.1f", static_cast<double>(toNs - fromNs - inEvents) / 1e6);
    return text + rest;
}

double PeakMegabytes() {
    struct rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

} // namespace

int RunPageScanFrames(const std::vector<std::string>& arguments) {
    std::string sortKey = "ByName";
    bool events = false;
    std::vector<std::string> folders;
    std::size_t stored = 0;
    bool bad = false;
    std::optional<DataModel::Model::SettingsModel::ScanAlgorithm> criterion;
    using A = DataModel::Model::SettingsModel::ScanAlgorithm;
    const std::map<std::string, A> criteria{{"SameContent", A::SameContent}, {"SameName", A::SameName}, {"SameSize", A::SameSize},
                                            {"SameNameSize", A::SameNameSize}, {"SameAppearance", A::SameAppearance}};
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == "--criterion" && i + 1 < arguments.size()) {
            auto found = criteria.find(arguments[++i]);
            if (found == criteria.end()) bad = true;
            else criterion = found->second;
        } else if (arguments[i] == "--events") {
            events = true;
        } else if (arguments[i] == "--sort" && i + 1 < arguments.size()) {
            sortKey = arguments[++i];
        } else if (arguments[i] == "--stored" && i + 1 < arguments.size()) {
            const auto& n = arguments[++i];
            bad = std::from_chars(n.data(), n.data() + n.size(), stored).ec != std::errc() || stored == 0;
        } else if (arguments[i].starts_with("--")) {
            folders.clear();
            break;
        } else {
            folders.push_back(arguments[i]);
        }
    }
    if (bad || folders.empty() == (stored == 0)) {
        std::cerr << "usage: velmora-bench page-scan [--criterion SameContent|SameName|SameSize|SameNameSize|SameAppearance]\n"
                  << "                                [--sort KEY] [--events] FOLDER...\n"
                  << "       velmora-bench page-scan [--criterion C] [--sort KEY] --stored N\n";
        return 2;
    }
    for (const auto& f : folders) {
        std::error_code ec;
        if (!std::filesystem::is_directory(f, ec)) {
            std::cerr << "velmora-bench: not a folder: " << f << "\n";
            return 2;
        }
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir dataDir;
    if (qEnvironmentVariableIsEmpty("VELMORA_DATA_DIR")) qputenv("VELMORA_DATA_DIR", dataDir.path().toUtf8());
    static int argc = 1;
    static char name[] = "velmora-bench";
    static char* argv[] = {name, nullptr};
    QQuickStyle::setStyle(QStringLiteral("Universal"));
    TimedApplication app(argc, argv);

    Platform::Dispatcher::SetCurrent(std::make_shared<Platform::QtDispatcher>());
    Shared::Utility::ConfigureLogger();
    App::ServiceRegistration::RegisterServices();
    Views::RegisterPages();
    if (criterion) {
        Services::DBContextService db;
        db.MigrateDB();
        auto settings = db.JQSettings();
        settings.ScanAlgorithmType = *criterion;
        db.UpdateSettings(settings);
    }

    QQmlApplicationEngine engine;
    engine.addImageProvider(QLatin1String(Views::ThumbnailUrl::ProviderId), new Views::ThumbnailProvider());
    engine.loadData(R"(
        import QtQuick
        import QtQuick.Controls
        import Velmora.Views as Views
        ApplicationWindow {
            width: 1100; height: 720; visible: true
            Views.Frame { objectName: "rootFrame"; isRoot: true; anchors.fill: parent }
        }
    )");
    if (engine.rootObjects().isEmpty()) return 1;
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().first());
    auto* frame = window->findChild<Views::Frame*>(QStringLiteral("rootFrame"));
    std::shared_ptr<Interfaces::IScanComponentService> kind = std::make_shared<Services::AllFileTypeScanService>();
    if (!frame->Navigate("ScanDuplicatesPage", std::any(kind))) return 1;
    auto* page = qobject_cast<Views::ScanDuplicatesPage*>(frame->currentPage());
    auto vm = page->ScanDuplicatesPageVM();

    auto* adapter = qobject_cast<Views::ScanDuplicatesPageVMBaseAdapter*>(page->dataContext());
    if (stored > 0) {
        // After the page was made: making it empties the store.
        auto records = SyntheticRecords(stored);
        if (!Services::DBContextService().AddFiles(records)) return 1;
    }
    QElapsedTimer clock;
    clock.start();
    app.clock = clock;
    app.recording = events;
    enum class Phase { Before, Scan, Sort, Menu, Done };
    Phase phase = Phase::Before;
    Gaps scanFrames, scanTicks, sortFrames, sortTicks;
    int progressMoves = 0;
    qint64 scanStarted = 0, scanEnded = 0, sortStarted = 0, sortEnded = 0, progressFirst = -1, menuOpened = -1;
    QElapsedTimer menuClock;
    std::size_t scanRows = 0;
    auto frames = [&]() -> Gaps* { return phase == Phase::Scan ? &scanFrames : phase == Phase::Sort ? &sortFrames : nullptr; };
    auto ticks = [&]() -> Gaps* { return phase == Phase::Scan ? &scanTicks : phase == Phase::Sort ? &sortTicks : nullptr; };
    // Painting without pause while the page works: a frame late is the event loop held.
    QObject::connect(window, &QQuickWindow::frameSwapped, window, [&] {
        if (phase == Phase::Menu) {
            menuOpened = menuClock.elapsed();
            phase = Phase::Done;
            QTimer::singleShot(200, &app, &QGuiApplication::quit);
            return;
        }
        if (auto* gaps = frames()) {
            gaps->Tick(clock.elapsed(), adapter->scanProgress());
            window->update();
        }
    }, Qt::QueuedConnection);
    // The page is idle once its results are shown, it no longer analyzes and the rows are free.
    auto idle = [&] { return !adapter->folderListVisible() && !adapter->isAnalyzing() && !vm->IsBusy(); };
    // A scan that finds no duplicate ends with the folder list shown again and no row.
    bool found = true;
    bool reached100 = false;
    auto nothingFound = [&] {
        return reached100 && adapter->folderListVisible() && !adapter->isAnalyzing() && !vm->IsBusy() &&
               (!vm->FileContentModels() || vm->FileContentModels()->empty());
    };
    QTimer ticker;
    ticker.setInterval(5);
    std::string scanHold, sortHold; // the longest hold of each phase, event by event (--events)
    qint64 lastTickNs = 0;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        auto* gaps = ticks();
        if (!gaps) return;
        const auto now = clock.elapsed();
        if (events) {
            const auto nowNs = app.clock.nsecsElapsed();
            if (gaps->last >= 0 && (gaps->all.empty() || now - gaps->last > gaps->Longest()))
                (phase == Phase::Scan ? scanHold : sortHold) = DescribeHold(app.since, lastTickNs, nowNs);
            app.since.clear();
            lastTickNs = nowNs;
        }
        gaps->Tick(now, adapter->scanProgress());
        if (phase == Phase::Scan && nothingFound()) {
            // No list to sort: the page reset itself after the scan.
            scanEnded = now;
            found = false;
            phase = Phase::Done;
            QTimer::singleShot(0, &app, &QGuiApplication::quit);
            return;
        }
        if (!idle()) return;
        if (phase == Phase::Scan) {
            scanEnded = now;
            scanRows = vm->FileContentModels() ? vm->FileContentModels()->size() : 0;
            phase = Phase::Sort;
            sortStarted = clock.elapsed();
            sortFrames.Tick(sortStarted, 0);
            sortTicks.Tick(sortStarted, 0);
            lastTickNs = app.clock.nsecsElapsed();
            window->update();
            adapter->sort(QString::fromStdString(sortKey));
        } else {
            sortEnded = now;
            phase = Phase::Menu;
            auto* menu = window->findChild<QObject*>(QStringLiteral("SelectionMenuFlyout"));
            menuClock.start();
            if (!menu || !QMetaObject::invokeMethod(menu, "open")) {
                phase = Phase::Done;
                QTimer::singleShot(0, &app, &QGuiApplication::quit);
            }
            window->update();
        }
    });
    QObject::connect(adapter, &Views::VMBaseAdapter::scanProgressChanged, [&] {
        if (phase != Phase::Scan) return;
        ++progressMoves;
        if (adapter->scanProgress() >= 100) reached100 = true;
        if (progressFirst < 0 && adapter->scanProgress() > 0) progressFirst = clock.elapsed() - scanStarted;
    });

    std::vector<std::string> paths;
    for (const auto& f : folders) paths.push_back(std::filesystem::absolute(f).lexically_normal().string());
    QTimer::singleShot(300, [&] {
        page->folders_grid_Drop(paths);
        QTimer::singleShot(300, [&] {
            phase = Phase::Scan;
            scanStarted = clock.elapsed();
            scanFrames.Tick(scanStarted, 0);
            scanTicks.Tick(scanStarted, 0);
            lastTickNs = app.clock.nsecsElapsed();
            app.since.clear();
            ticker.start();
            window->update();
            if (stored > 0) {
                // The panels as a scan leaves them, so the list is shown while it fills.
                vm->SetFolderListVisibility(Platform::Visibility::Collapsed);
                vm->SetProgressBarVisibility(Platform::Visibility::Collapsed);
                vm->SetSortButtonEnabled(true);
                Platform::Forget(vm->ArrangeDuplicates());
            }
            else
                adapter->scanFolders();
        });
    });
    app.exec();

    const auto sortRows = vm->FileContentModels() ? vm->FileContentModels()->size() : 0;
    const auto used = Services::DBContextService().JQSettings().ScanAlgorithmType;
    std::string usedName = "?";
    for (const auto& [n, a] : criteria)
        if (a == used) usedName = n;
    std::printf("criterion=%s rows=%zu scan_ms=%lld frames=%zu longest_frame_gap_ms=%lld p99_frame_gap_ms=%lld "
                "longest_loop_stall_ms=%lld stall_end_ms=%lld stall_progress=%.0f progress_first_ms=%lld progress_moves=%d "
                "sort_key=%s sort_rows=%zu sort_ms=%lld sort_longest_frame_gap_ms=%lld sort_longest_loop_stall_ms=%lld "
                "menu_folders=%zu menu_open_ms=%lld peak_mb=%.1f%s\n",
                usedName.c_str(), scanRows, static_cast<long long>(scanEnded - scanStarted), scanFrames.all.size(),
                static_cast<long long>(scanFrames.Longest()), static_cast<long long>(scanFrames.Percentile(0.99)),
                static_cast<long long>(scanTicks.Longest()), static_cast<long long>(scanTicks.longestEnd - scanStarted),
                scanTicks.progressThen, static_cast<long long>(progressFirst), progressMoves, sortKey.c_str(), sortRows,
                static_cast<long long>(sortEnded - sortStarted), static_cast<long long>(sortFrames.Longest()),
                static_cast<long long>(sortTicks.Longest()), vm->MenuFlyoutItems() ? vm->MenuFlyoutItems()->size() : 0,
                static_cast<long long>(menuOpened), PeakMegabytes(), found ? "" : " nothing_found=yes");
    if (events) {
        // Where the clock started on CLOCK_MONOTONIC, to find the holds in a profile's timeline.
        struct timespec now {};
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        const auto origin = static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec - clock.nsecsElapsed();
        std::printf("clock_origin_ns=%lld scan_started_ms=%lld scan_hold_end_ms=%lld sort_started_ms=%lld sort_hold_end_ms=%lld\n"
                    "scan_hold=%s\nsort_hold=%s\n",
                    origin, static_cast<long long>(scanStarted), static_cast<long long>(scanTicks.longestEnd),
                    static_cast<long long>(sortStarted), static_cast<long long>(sortTicks.longestEnd), scanHold.c_str(),
                    sortHold.c_str());
    }
    return 0;
}

} // namespace Velmora::Bench
