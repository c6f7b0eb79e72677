#pragma once
#include "Platform/Async/ManualDispatcher.h"
#include "Views/Navigation/Frame.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <any>
#include <functional>
#include <memory>
#include <string>

namespace Velmora::Tests {

// Shows pages in an offscreen window with the Universal style: a root frame fills the
// window; the test dispatcher and Qt's events are pumped together. Dialogs, pickers and the
// launcher are whatever the test installs (the scripted hosts).
class PageHarness {
public:
    static QGuiApplication& Application();

    explicit PageHarness(bool dark = false);
    ~PageHarness();

    QQuickWindow* Window() const { return window_; }
    Views::Frame* RootFrame() const { return frame_; }
    QQmlEngine* Engine() const { return engine_.get(); }

    // Navigates the root frame and pumps; true when the page loaded.
    bool Navigate(const std::string& pageType, const std::any& parameter = {});
    // Runs queued work and Qt events until both are idle.
    void Pump();
    // Pumps (and lets the window lay out) until the condition holds, for up to 20 s: the
    // scan's workers run on their own threads. False when it never held.
    bool WaitFor(const std::function<bool()>& condition);
    // An item of the current page (or anywhere in the window) by objectName; null if none.
    QQuickItem* Find(const QString& objectName) const;
    // A mouse click at the item's centre, then a pump.
    void Click(QQuickItem* item);
    // Saves the window to "<build>/screenshots/<name>-light.png" or "-dark.png"; the path.
    QString Grab(const QString& name);

private:
    std::shared_ptr<Platform::ManualDispatcher> dispatcher_;
    std::unique_ptr<QQmlApplicationEngine> engine_;
    QQuickWindow* window_ = nullptr;
    Views::Frame* frame_ = nullptr;
    bool dark_ = false;
};

} // namespace Velmora::Tests
