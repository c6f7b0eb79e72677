#include "Platform/Storage/StorageErrors.h"
#include "Platform/Storage/StorageInternal.h"

#include <QFile>
#include <QString>

#include <cerrno>
#include <sys/stat.h>

namespace Velmora::Platform::Storage::Internal {

void MoveToTrash(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) ThrowForErrno(errno, "Cannot move to the trash", path);
    // QFile writes the item into the freedesktop.org Trash with its .trashinfo record, so
    // the file manager can restore it. There is no silent fallback to erasing.
    if (!QFile::moveToTrash(QString::fromStdString(path))) {
        throw UnexpectedStorageException("Cannot move '" + path + "' to the trash.");
    }
}

} // namespace Velmora::Platform::Storage::Internal
