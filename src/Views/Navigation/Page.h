#pragma once
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <any>

namespace Velmora::Views {

class Frame;

// Base of the C++ page classes. A page class holds the page's handlers and its view model
// (the data context, exposed to the markup through an adapter); its QML file is markup only
// and reaches the page through its required property "page". Pages are made by a Frame,
// which calls OnNavigatedTo and then OnDataContextChanged after the markup is loaded.
class Page : public QObject {
    Q_OBJECT
    Q_MOC_INCLUDE("Views/Navigation/Frame.h")
    QML_NAMED_ELEMENT(PageLogic)
    QML_UNCREATABLE("Pages are created by a Frame.")
    Q_PROPERTY(Velmora::Views::Frame* frame READ frame CONSTANT)
    Q_PROPERTY(QObject* dataContext READ dataContext NOTIFY dataContextChanged)

public:
    explicit Page(QObject* parent = nullptr);
    ~Page() override;

    // The frame that shows this page; null before the frame takes it.
    Frame* frame() const;
    // The binding adapter of the page's view model; null for pages without one.
    virtual QObject* dataContext() const { return nullptr; }

    // Arrival with the navigation parameter (empty, a text, or a shared service).
    virtual void OnNavigatedTo(const std::any& parameter);
    // After arrival, once the data context is in place.
    virtual void OnDataContextChanged();

signals:
    void dataContextChanged();

private:
    friend class Frame;
    QPointer<Frame> frame_;
};

} // namespace Velmora::Views
