/*
 * Loads a small QML window that holds a root Frame in the chosen theme, and drives it for the page
 * tests. The constructor sees that an application exists, then builds the engine, the window and
 * the frame, and throws if the window does not load or show. Navigate and Click end with Pump,
 * which alternates Qt's events with the test dispatcher's work; WaitFor repeats it for results
 * that come from other threads.
 */
#include "PageHarness.h"

#include <QApplication>

#include "Support/TestSupport.h"

#include <QDir>
#include <QQuickStyle>
#include <QTest>
#include <QtQuickTest/quicktest.h>

#include <gtest/gtest.h>

#include <chrono>


namespace Velmora::Tests {

QGuiApplication& PageHarness::Application() {
    // Qt allows one application object per process, so an existing one is reused.
    if (auto* existing = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return *existing;
    // QApplication keeps references to argc and argv, so both must live as long as it does.
    static int argc = 1;
    static char name[] = "velmora_tests_Views";
    static char* argv[] = {name, nullptr};
    // The style has to be chosen before any QML that imports Controls is loaded.
    QQuickStyle::setStyle(QStringLiteral("Universal"));
    // Never destroyed: Qt Quick's theme must outlive the static destructors at exit. A
    // widget application, as in the program: the pickers are Qt's widget file dialogs.
    static auto* app = new QApplication(argc, argv);
    return *app;
}

PageHarness::PageHarness(bool dark) : dark_(dark) {
    Application();
    dispatcher_ = TestDispatcher();
    engine_ = std::make_unique<QQmlApplicationEngine>();
    engine_->addImportPath(QStringLiteral("qrc:/"));
    // Set before loadData, so the root object is created with its theme already decided.
    engine_->setInitialProperties({{QStringLiteral("dark"), dark}});
    engine_->loadData(R"(
        import QtQuick
        import QtQuick.Controls
        import QtQuick.Controls.Universal
        import Velmora.Views
        ApplicationWindow {
            property bool dark: false
            width: 1000; height: 700; visible: true
            Universal.theme: dark ? Universal.Dark : Universal.Light
            Frame { objectName: "rootFrame"; isRoot: true; anchors.fill: parent }
        }
    )");
    if (engine_->rootObjects().isEmpty()) throw std::runtime_error("The page test window did not load.");
    window_ = qobject_cast<QQuickWindow*>(engine_->rootObjects().first());
    frame_ = window_->findChild<Views::Frame*>(QStringLiteral("rootFrame"));
    if (!QTest::qWaitForWindowExposed(window_)) throw std::runtime_error("The page test window was not shown.");
}

PageHarness::~PageHarness() {
    // The engine takes the window with it; the pump then clears deletions and work left in the
    // queues while the dispatcher still exists.
    engine_.reset();
    Pump();
}

bool PageHarness::Navigate(const std::string& pageType, const std::any& parameter) {
    const bool done = frame_->Navigate(pageType, parameter);
    Pump();
    return done;
}

bool PageHarness::WaitFor(const std::function<bool()>& condition) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < end) {
        Pump();
        QQuickTest::qWaitForPolish(window_);
        if (condition()) return true;
        QTest::qWait(5);
    }
    return false;
}

void PageHarness::Pump() {
    int quiet = 0;
    // Events can queue dispatcher work and the reverse, so three quiet rounds in a row are needed:
    // counts of 0, 2, 0, 0, 0 end after the fifth. The cap of 200 stops work that keeps queuing
    // itself.
    for (int round = 0; round < 200 && quiet < 3; ++round) {
        // processEvents does not deliver deleteLater requests by itself, so they are sent
        // explicitly.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        quiet = dispatcher_->RunUntilIdle() == 0 ? quiet + 1 : 0;
    }
}

namespace {
// Searches the visual tree: delegates and popups are not QObject children of the page.
QQuickItem* FindInTree(QQuickItem* item, const QString& objectName) {
    if (item->objectName() == objectName) return item;
    for (auto* child : item->childItems())
        if (auto* found = FindInTree(child, objectName)) return found;
    return nullptr;
}
} // namespace

QQuickItem* PageHarness::Find(const QString& objectName) const {
    if (auto* item = FindInTree(window_->contentItem(), objectName)) return item;
    // Falls back to QObject children for items outside the visual tree, such as those of a closed
    // popup.
    return window_->findChild<QQuickItem*>(objectName);
}

void PageHarness::Click(QQuickItem* item) {
    EXPECT_NE(item, nullptr);
    if (!item) return;
    // Layout must be settled first, or the click could land where the item used to be.
    QQuickTest::qWaitForPolish(window_);
    const auto centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    QTest::mouseClick(window_, Qt::LeftButton, Qt::NoModifier, centre);
    Pump();
}

QString PageHarness::Grab(const QString& name) {
    QDir().mkpath(QStringLiteral(VELMORA_SCREENSHOT_DIR));
    Pump();
    QQuickTest::qWaitForPolish(window_);
    const auto path = QStringLiteral(VELMORA_SCREENSHOT_DIR "/%1-%2.png").arg(name, dark_ ? "dark" : "light");
    const auto image = window_->grabWindow();
    EXPECT_FALSE(image.isNull());
    EXPECT_TRUE(image.save(path));
    return path;
}

} // namespace Velmora::Tests
