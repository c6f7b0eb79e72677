/*
 * Turns dropped URLs into an ordered list of existing local folders, without repeats.
 */
#include "Views/Controls/FolderDrop.h"

#include "Platform/Culture.h"

#include <QFileInfo>

#include <algorithm>

namespace Velmora::Views {

namespace {
// The last component of a path; a trailing '/' is not one.
std::string FolderName(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    // For "/data/photos/" the trimmed path has its last slash at 5, giving "photos"; the root "/"
    // gives an empty name.
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}
} // namespace

void FolderDrop::InNameOrder(std::vector<std::string>& paths) {
    std::stable_sort(paths.begin(), paths.end(), [](const std::string& a, const std::string& b) {
        if (const int byName = Platform::Culture::Compare(FolderName(a), FolderName(b)); byName != 0) return byName < 0;
        // Equal names in different places are ordered by their full paths.
        return Platform::Culture::Compare(a, b) < 0;
    });
}

QStringList FolderDrop::folderPaths(const QList<QUrl>& urls) const {
    QStringList paths;
    for (const QUrl& url : urls) {
        if (url.scheme() != QLatin1String("file") || !url.isLocalFile()) continue;
        const QFileInfo info(url.toLocalFile());
        if (info.isDir()) paths.append(info.absoluteFilePath());
    }
    // Compares the absolute path texts, so one folder reached by two different paths stays twice.
    paths.removeDuplicates();
    std::vector<std::string> ordered;
    for (const QString& path : paths) ordered.push_back(path.toStdString());
    InNameOrder(ordered);
    QStringList result;
    for (const auto& path : ordered) result.append(QString::fromStdString(path));
    return result;
}

// Does not look at the disk, so it can be true for plain files, for which folderPaths() returns
// nothing.
bool FolderDrop::hasLocalUrls(const QList<QUrl>& urls) const {
    return std::any_of(urls.begin(), urls.end(), [](const QUrl& url) { return url.isLocalFile(); });
}

} // namespace Velmora::Views
