/*
 * Builds a page and its markup by type name, swaps them in for the previous pair and tells the
 * page it has arrived. PageRegistry supplies the factory and the markup address; a failure at any
 * step before the swap leaves the previous page showing and is reported by RaiseNavigationFailed.
 * The root frame is shared through a static pointer, and its window also gets the Enter key filter
 * and a per-frame signal to the dispatcher.
 */
#include "Views/Navigation/Frame.h"

#include "Platform/Async/Dispatcher.h"
#include "Platform/Async/FireAndForget.h"
#include "Views/Navigation/EnterKeyFilter.h"
#include "Views/Navigation/Guarded.h"
#include "Views/Navigation/Page.h"
#include "Views/Navigation/PageRegistry.h"

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QtGlobal>

#include <memory>
#include <stdexcept>

namespace Velmora::Views {

namespace {
// A QPointer, so it reads null once the frame is destroyed.
QPointer<Frame>& RootFrame() {
    static QPointer<Frame> root;
    return root;
}
std::function<void(const std::string&)>& FailedHandler() {
    static std::function<void(const std::string&)> handler;
    return handler;
}
// A fire-and-forget context: the handler may throw (the application's handler does).
Platform::FireAndForget RunNavigationFailed(std::string pageType) {
    if (FailedHandler()) FailedHandler()(pageType);
    co_return;
}
} // namespace

Frame::Frame(QQuickItem* parent) : QQuickItem(parent) {}

Frame::~Frame() {
    if (RootFrame() == this) RootFrame() = nullptr;
}

namespace {
// The root frame's window tells the dispatcher of each frame it has laid out (its items
// polished, their delegates made), so work waiting for a frame goes on then.
void WatchFrames(QQuickWindow* window) {
    // The mark on the window prevents a second connection when a root frame is set again or
    // returns to the scene.
    if (!window || window->property("velmoraWatchesFrames").toBool()) return;
    window->setProperty("velmoraWatchesFrames", true);
    // On the render thread, or the window's own with a single-threaded render loop.
    QObject::connect(
        window, &QQuickWindow::beforeSynchronizing, window,
        [] {
            if (Platform::Dispatcher::HasCurrent()) Platform::Dispatcher::Current().FrameLaidOut();
        },
        Qt::DirectConnection);
}
} // namespace

void Frame::setIsRoot(bool value) {
    if (isRoot_ == value) return;
    isRoot_ = value;
    if (value) RootFrame() = this;
    else if (RootFrame() == this) RootFrame() = nullptr;
    if (value) {
        // The window is still null if the property is set before the frame joins a scene; both
        // calls then do nothing and itemChange repeats them.
        EnterKeyFilter::Install(window());
        WatchFrames(window());
    }
    emit isRootChanged();
}

void Frame::itemChange(ItemChange change, const ItemChangeData& value) {
    QQuickItem::itemChange(change, value);
    if (change == ItemSceneChange && isRoot_) {
        EnterKeyFilter::Install(value.window);
        WatchFrames(value.window);
    }
}

Frame* Frame::Root() { return RootFrame(); }

void Frame::SetNavigationFailedHandler(std::function<void(const std::string&)> handler) {
    FailedHandler() = std::move(handler);
}

bool Frame::navigate(const QString& pageType, const QVariant& parameter) {
    std::any value;
    // Whatever the markup passes arrives as a std::string, so the number 5 becomes "5"; an invalid
    // or null value leaves the parameter empty.
    if (parameter.isValid() && !parameter.isNull()) value = parameter.toString().toStdString();
    return Navigate(pageType.toStdString(), value);
}

bool Frame::Navigate(const std::string& pageType, const std::any& parameter) {
    const auto* entry = PageRegistry::Find(pageType);
    if (!entry) {
        RaiseNavigationFailed(pageType, "no such page type");
        return false;
    }
    auto* engine = qmlEngine(this);
    if (!engine) {
        RaiseNavigationFailed(pageType, "the frame is not in a QML engine");
        return false;
    }

    // Owned here until the swap, so an early return deletes the page.
    std::unique_ptr<Page> page;
    try {
        page.reset(entry->Create());
    } catch (const std::exception& e) {
        RaiseNavigationFailed(pageType, e.what());
        return false;
    }
    // Without this the QML engine could garbage-collect the parentless page.
    QQmlEngine::setObjectOwnership(page.get(), QQmlEngine::CppOwnership);
    // Set before the markup is created, so its bindings can already read the page's frame; the
    // page's constructor still sees null.
    page->frame_ = this;

    QQmlComponent component(engine, entry->Markup, QQmlComponent::PreferSynchronous);
    QObject* created = nullptr;
    // A component that is not ready at this point counts as a failure, as there is no waiting for
    // a later load.
    if (component.isReady()) {
        created = component.createWithInitialProperties({{QStringLiteral("page"), QVariant::fromValue(page.get())}},
                                                        qmlContext(this));
    }
    // Markup whose root is not a QQuickItem is refused as well, and the created object is deleted.
    auto* item = qobject_cast<QQuickItem*>(created);
    if (!item) {
        delete created;
        RaiseNavigationFailed(pageType, component.errorString().toStdString());
        return false;
    }

    // Nothing after this point can refuse the navigation, so the old page may go.
    Retire();
    QQmlEngine::setObjectOwnership(item, QQmlEngine::CppOwnership);
    item->setParent(this);
    item->setParentItem(this);
    item->setSize(size());
    page_ = page.release();
    item_ = item;
    pageType_ = pageType;

    Page* current = page_;
    Guarded([&] { current->OnNavigatedTo(parameter); });
    // The nested call has already announced the newer page, so the remaining steps are skipped for
    // this one.
    if (page_ != current) return true; // the arrival navigated on
    Guarded([&] { current->OnDataContextChanged(); });
    emit current->dataContextChanged();
    emit navigated();
    return true;
}

// Hides and unparents the item at once but defers deletion, as the caller may be a handler of this
// very page. The item is posted for deletion before the page its bindings refer to.
void Frame::Retire() {
    if (item_) {
        item_->setVisible(false);
        item_->setParentItem(nullptr);
        item_->deleteLater();
    }
    if (page_) page_->deleteLater();
    item_ = nullptr;
    page_ = nullptr;
}

void Frame::RaiseNavigationFailed(const std::string& pageType, const std::string& reason) {
    qWarning("Page %s could not be loaded: %s", pageType.c_str(), reason.c_str());
    emit navigationFailed(QString::fromStdString(pageType));
    RunNavigationFailed(pageType);
}

// The shown item follows the frame's size from here; Navigate sets its first size.
void Frame::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (item_) item_->setSize(newGeometry.size());
}

} // namespace Velmora::Views
