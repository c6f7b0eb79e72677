#pragma once
#include <QList>
#include <QObject>
#include <QStringList>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

namespace Velmora::Views {

// What FolderDropArea accepts: local file:// addresses of existing folders. Anything else
// (files, other schemes, missing paths) is left out.
class FolderDrop : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit FolderDrop(QObject* parent = nullptr) : QObject(parent) {}
    // The folders' paths, in name order of the current culture (Culture::Compare).
    Q_INVOKABLE QStringList folderPaths(const QList<QUrl>& urls) const;
    // Whether a drag carries at least one address the area could take.
    Q_INVOKABLE bool hasLocalUrls(const QList<QUrl>& urls) const;
};

} // namespace Velmora::Views
