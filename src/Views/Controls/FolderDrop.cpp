#include "Views/Controls/FolderDrop.h"

#include "Platform/Culture.h"

#include <QFileInfo>

#include <algorithm>

namespace Velmora::Views {

QStringList FolderDrop::folderPaths(const QList<QUrl>& urls) const {
    QStringList paths;
    for (const QUrl& url : urls) {
        if (url.scheme() != QLatin1String("file") || !url.isLocalFile()) continue;
        const QFileInfo info(url.toLocalFile());
        if (info.isDir()) paths.append(info.absoluteFilePath());
    }
    paths.removeDuplicates();
    std::stable_sort(paths.begin(), paths.end(), [](const QString& a, const QString& b) {
        return Platform::Culture::Compare(a.toStdString(), b.toStdString()) < 0;
    });
    return paths;
}

bool FolderDrop::hasLocalUrls(const QList<QUrl>& urls) const {
    return std::any_of(urls.begin(), urls.end(), [](const QUrl& url) { return url.isLocalFile(); });
}

} // namespace Velmora::Views
