#pragma once
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace Velmora::Views {

// The resource strings for QML: Texts.text("OkText").
class Texts : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit Texts(QObject* parent = nullptr) : QObject(parent) {}
    // The text of the key; the empty text when the key is unknown.
    Q_INVOKABLE QString text(const QString& key) const;
};

} // namespace Velmora::Views
