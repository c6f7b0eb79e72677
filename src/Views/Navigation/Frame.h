#pragma once
#include "Views/Navigation/Page.h"

#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <any>
#include <functional>
#include <string>

namespace Velmora::Views {

// Shows one page at a time. Each navigation makes a new page object, in this order: the
// page class (which creates its view model), its markup with the page as "page", then
// OnNavigatedTo(parameter), then OnDataContextChanged. The old page and its markup are
// deleted once control is back in the event loop, so a handler of the old page may
// navigate. Used as the window's root frame and as the main page's content frame.
class Frame : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Velmora::Views::Page* currentPage READ currentPage NOTIFY navigated)
    Q_PROPERTY(QString currentPageType READ currentPageType NOTIFY navigated)
    Q_PROPERTY(QQuickItem* currentItem READ currentItem NOTIFY navigated)
    // The window's root frame sets this; Frame::Root() finds it.
    Q_PROPERTY(bool isRoot READ isRoot WRITE setIsRoot NOTIFY isRootChanged)

public:
    explicit Frame(QQuickItem* parent = nullptr);
    ~Frame() override;

    // False when the page could not be made; the failure has then been raised through the
    // navigation-failed handler.
    bool Navigate(const std::string& pageType, const std::any& parameter = {});
    // From markup: a text parameter, or none.
    Q_INVOKABLE bool navigate(const QString& pageType, const QVariant& parameter = {});

    Page* currentPage() const { return page_; }
    QString currentPageType() const { return QString::fromStdString(pageType_); }
    QQuickItem* currentItem() const { return item_; }
    bool isRoot() const { return isRoot_; }
    void setIsRoot(bool value);

    // The window's root frame; null while there is none.
    static Frame* Root();

    // Receives the type name of a page that failed to load. It runs inside a fire-and-forget
    // context: whatever it throws goes to the unhandled-exception handler.
    static void SetNavigationFailedHandler(std::function<void(const std::string&)> handler);

signals:
    void navigated();
    void navigationFailed(const QString& pageType);
    void isRootChanged();

protected:
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
    // The root frame's window gets the Enter key for its buttons.
    void itemChange(ItemChange change, const ItemChangeData& value) override;

private:
    void RaiseNavigationFailed(const std::string& pageType, const std::string& reason);
    void Retire();

    QPointer<Page> page_;
    QPointer<QQuickItem> item_;
    std::string pageType_;
    bool isRoot_ = false;
};

} // namespace Velmora::Views
