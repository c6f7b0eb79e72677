// Scrolls the duplicate result list through N rows offscreen and reports the slowest frame:
//   velmora-bench scroll N
// The rows are sets of one header and three files; the files are real JPEG pictures, so
// every file row asks the thumbnail provider for its picture as it comes into view.
// Prints: rows=<n> slowest_frame_ms=<x> seconds=<wall>
#include "fixtures/ResultRows.h"

#include "Platform/Async/Dispatcher.h"
#include "Platform/Async/QtDispatcher.h"
#include "Platform/Storage/FutureAccessList.h"
#include "Platform/Storage/StorageFolder.h"
#include "Shared/ScanDuplicatesPageVMBase.h"
#include "Views/Lists/FileRowListModel.h"
#include "Views/Thumbnails/ThumbnailProvider.h"
#include "Views/Thumbnails/ThumbnailUrl.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>

// Pulls the statically linked QML module into the program; otherwise the linker may drop it and
// the qrc address of the result list would not resolve.
Q_IMPORT_QML_PLUGIN(Velmora_ViewsPlugin)

using namespace Velmora;

namespace {

std::filesystem::path MakeTemp() {
    // mkdtemp replaces the six X characters in place, so the template must be a writable buffer,
    // and base holds the real folder name afterwards.
    std::string base = (std::filesystem::temp_directory_path() / "velmora-scroll-XXXXXX").string();
    if (!::mkdtemp(base.data())) throw std::runtime_error("Cannot make a temporary folder.");
    return base;
}

std::vector<std::string> MakePictures(const std::filesystem::path& folder, int count) {
    std::vector<std::string> paths;
    for (int i = 0; i < count; ++i) {
        QImage image(1200, 900, QImage::Format_RGB32);
        QPainter painter(&image);
        QLinearGradient gradient(0, 0, 1200, 900);
        // The hue moves on by 37 degrees for each picture, which keeps all 48 starting colours
        // different. Picture 10 starts at 370 % 360 = 10 and ends at 490 % 360 = 130.
        gradient.setColorAt(0, QColor::fromHsv((i * 37) % 360, 180, 230));
        gradient.setColorAt(1, QColor::fromHsv((i * 37 + 120) % 360, 200, 120));
        painter.fillRect(image.rect(), gradient);
        painter.end();
        const auto path = (folder / ("picture-" + std::to_string(i) + ".jpg")).string();
        if (!image.save(QString::fromStdString(path), "JPEG", 85)) throw std::runtime_error("Cannot write " + path);
        paths.push_back(path);
    }
    return paths;
}

// Waits for the next frame the window presents; the milliseconds it took, or -1 on timeout.
double WaitForFrame(QQuickWindow* window, QElapsedTimer& clock) {
    QEventLoop loop;
    bool swapped = false;
    // The loop is the connection's context, so a signal sent from a render thread is queued to
    // this one and swapped is touched by a single thread. The lambda refers to locals, hence the
    // disconnect before returning.
    auto c = QObject::connect(window, &QQuickWindow::frameSwapped, &loop, [&] {
        swapped = true;
        loop.quit();
    });
    // Ends the wait when no frame comes. If one comes first, the loop is destroyed on return and
    // the pending timer call goes with it.
    QTimer::singleShot(2000, &loop, &QEventLoop::quit);
    window->update();
    loop.exec();
    QObject::disconnect(c);
    // The clock is not restarted here, so the time runs from the caller's last restart and
    // includes what the caller did in between, such as moving the list.
    return swapped ? clock.nsecsElapsed() / 1e6 : -1;
}

} // namespace

int RunScrollBench(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: velmora-bench scroll N\n";
        return 2;
    }
    // Text that is not a number becomes 0 and is turned away by the next check.
    const int rows = std::atoi(argv[2]);
    if (rows <= 0) {
        std::cerr << "velmora-bench: N must be a positive number of rows\n";
        return 2;
    }
    try {
        const auto temp = MakeTemp();
        std::filesystem::create_directories(temp / "data");
        std::filesystem::create_directories(temp / "pictures");
        ::setenv("VELMORA_DATA_DIR", (temp / "data").c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
        QQuickStyle::setStyle(QStringLiteral("Universal"));
        int qtArgc = 1;
        // Qt is told of one argument, so it does not see the mode and N. It keeps a reference to
        // qtArgc, which must therefore outlive app. The platform variable has to be set by now;
        // its overwrite flag of 0 leaves a caller's own choice in force.
        QGuiApplication app(qtArgc, argv);
        Platform::Dispatcher::SetCurrent(std::make_shared<Platform::QtDispatcher>());

        const auto pictures = MakePictures(temp / "pictures", 48);
        std::shared_ptr<Platform::Storage::StorageFolder> folder;
        {
            auto task = Platform::Storage::StorageFolder::GetFolderFromPathAsync((temp / "pictures").string());
            // The folder's status is read on a worker; its answer comes through the event loop.
            while (!task.IsCompleted()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            folder = task.Result();
        }
        const auto token = Platform::Storage::FutureAccessList::Add(folder);
        auto list = std::make_shared<Shared::FileRowList>(Fixtures::ResultRows(rows, token, pictures));
        // Declared before the engine and the view, so it is destroyed after both; the view gets
        // only a plain pointer to it.
        Views::FileRowListModel model;
        model.SetCollection(list);

        QQmlApplicationEngine engine;
        // The engine takes ownership of the provider. It is registered before the list is created,
        // since the first visible rows already ask for pictures.
        engine.addImageProvider(QLatin1String(Views::ThumbnailUrl::ProviderId), new Views::ThumbnailProvider());
        engine.loadData("import QtQuick\nWindow { width: 1000; height: 720; visible: true }");
        auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().value(0));
        if (!window) throw std::runtime_error("The window did not load.");
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/Velmora/Views/DuplicateResultList.qml")));
        // The rows are set during creation, so the list never completes without its model. A
        // component that failed to load gives null here, and the check below reports its error
        // text.
        std::unique_ptr<QObject> created(component.createWithInitialProperties({{"rows", QVariant::fromValue(&model)}}));
        auto* view = qobject_cast<QQuickItem*>(created.get());
        if (!view) throw std::runtime_error(component.errorString().toStdString());
        // This sets only the visual parent, without which the list would not be drawn; the
        // unique_ptr still owns the object.
        view->setParentItem(window->contentItem());
        view->setSize(window->size());

        QElapsedTimer clock;
        clock.start();
        // The first frame carries the cost of building the initial rows, so it is waited for but
        // kept out of the measurement.
        WaitForFrame(window, clock);

        const auto started = std::chrono::steady_clock::now();
        double slowest = 0;
        int frames = 0;
        const double step = 400; // pixels per frame: a fast flick
        // Each step moves 400 of the window's 720 pixels, so over half of the view is new in every
        // frame. A list that fits the window is at its end already: the loop is skipped and the
        // slowest frame stays 0.
        while (!view->property("atYEnd").toBool()) {
            clock.restart();
            view->setProperty("contentY", view->property("contentY").toDouble() + step);
            double ms = WaitForFrame(window, clock);
            // A timeout counts as the full wait. Left at -1, it would lose against any earlier
            // frame in the maximum and go unnoticed.
            if (ms < 0) ms = 2000;
            slowest = std::max(slowest, ms);
            ++frames;
            // Bounds the run in case the list never reports its end.
            if (frames > 1000000) break;
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        std::printf("rows=%d slowest_frame_ms=%.1f seconds=%.2f\n", static_cast<int>(model.rowCount()), slowest, seconds);
        // The list goes first, while its model, window and pictures still exist. The removal that
        // follows uses an error code, so a failed cleanup does not turn a finished measurement
        // into an error.
        created.reset();
        std::error_code ec;
        std::filesystem::remove_all(temp, ec);
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "velmora-bench: " << e.what() << "\n";
        return 1;
    }
}
