// velmora-bench page-scan FOLDER...
// Opens the duplicate-scan page in an offscreen window on the Qt event loop, adds the
// folders through the page's drop handler, presses Scan and measures, until the result list
// is shown, the gaps between painted frames and between ticks of a 5 ms timer (how long the
// event loop was held), and how often the progress bar moved.
// Uses the local folder of VELMORA_DATA_DIR (a fresh temporary one when unset).
#include "PageScanFrames.h"

#include "App/ServiceRegistration.h"
#include "Platform/Async/Dispatcher.h"
#include "Platform/Async/QtDispatcher.h"
#include "Services/AllFileTypeScanService.h"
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
#include <cstdio>
#include <filesystem>
#include <iostream>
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

} // namespace

int RunPageScanFrames(const std::vector<std::string>& folders) {
    if (folders.empty()) {
        std::cerr << "usage: velmora-bench page-scan FOLDER...\n";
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
    QGuiApplication app(argc, argv);

    Platform::Dispatcher::SetCurrent(std::make_shared<Platform::QtDispatcher>());
    Shared::Utility::ConfigureLogger();
    App::ServiceRegistration::RegisterServices();
    Views::RegisterPages();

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
    QElapsedTimer clock;
    clock.start();
    Gaps frames, ticks;
    int progressMoves = 0;
    bool scanning = false;
    qint64 scanStarted = 0, scanEnded = 0;
    // Painting without pause while the scan runs: a frame late is the event loop held.
    QObject::connect(window, &QQuickWindow::frameSwapped, window, [&] {
        if (!scanning) return;
        frames.Tick(clock.elapsed(), adapter->scanProgress());
        window->update();
    }, Qt::QueuedConnection);
    QTimer ticker;
    ticker.setInterval(5);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        if (scanning) ticks.Tick(clock.elapsed(), adapter->scanProgress());
    });
    QObject::connect(adapter, &Views::VMBaseAdapter::scanProgressChanged, [&] { ++progressMoves; });
    QObject::connect(adapter, &Views::VMBaseAdapter::folderListVisibilityChanged, [&] {
        if (!scanning || adapter->folderListVisible()) return;
        // The result list is shown: the scan and its population have ended.
        scanEnded = clock.elapsed();
        scanning = false;
        QTimer::singleShot(200, &app, &QGuiApplication::quit);
    });

    std::vector<std::string> paths;
    for (const auto& f : folders) paths.push_back(std::filesystem::absolute(f).lexically_normal().string());
    QTimer::singleShot(300, [&] {
        page->folders_grid_Drop(paths);
        QTimer::singleShot(300, [&] {
            scanning = true;
            scanStarted = clock.elapsed();
            frames.Tick(scanStarted, 0);
            ticks.Tick(scanStarted, 0);
            ticker.start();
            window->update();
            adapter->scanFolders();
        });
    });
    app.exec();

    const auto rows = vm->FileContentModels() ? vm->FileContentModels()->size() : 0;
    std::printf("rows=%zu scan_ms=%lld frames=%zu longest_frame_gap_ms=%lld p99_frame_gap_ms=%lld "
                "longest_loop_stall_ms=%lld (ended %lld ms into the scan at progress %.0f) progress_moves=%d\n",
                rows, static_cast<long long>(scanEnded - scanStarted), frames.all.size(),
                static_cast<long long>(frames.Longest()), static_cast<long long>(frames.Percentile(0.99)),
                static_cast<long long>(ticks.Longest()), static_cast<long long>(ticks.longestEnd - scanStarted),
                ticks.progressThen, progressMoves);
    return 0;
}

} // namespace Velmora::Bench
