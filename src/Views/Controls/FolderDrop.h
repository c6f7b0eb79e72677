#pragma once
#include <QList>
#include <QObject>
#include <QStringList>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <string>
#include <vector>

namespace Velmora::Views {

// What FolderDropArea accepts: local file:// addresses of existing folders. Anything else
// (files, other schemes, missing paths) is left out.
class FolderDrop : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit FolderDrop(QObject* parent = nullptr) : QObject(parent) {}
    // The order dropped folders are added in, the one a file manager shows: by the folder's
    // own name as the user's culture sorts (Culture::Compare), so "/b/alpha" comes before
    // "/a/beta"; folders of the same name by their full path.
    static void InNameOrder(std::vector<std::string>& paths);
    // The folders' paths, in that order.
    Q_INVOKABLE QStringList folderPaths(const QList<QUrl>& urls) const;
    // Whether a drag carries at least one address the area could take.
    Q_INVOKABLE bool hasLocalUrls(const QList<QUrl>& urls) const;
};

} // namespace Velmora::Views
