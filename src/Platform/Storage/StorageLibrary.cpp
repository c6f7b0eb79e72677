/*
 * Finds the user's folder for a library through Qt, creates it when it is missing and opens it as
 * a StorageFolder.
 */
#include "Platform/Storage/StorageLibrary.h"

#include "Platform/Storage/StorageErrors.h"
#include "Platform/Storage/StorageFolder.h"

#include <QStandardPaths>

#include <filesystem>

namespace Velmora::Platform::Storage {

Task<std::shared_ptr<StorageLibrary>> StorageLibrary::GetLibraryAsync(KnownLibraryId id) {
    // Pictures is the default, so an id other than Music or Videos ends up there.
    auto location = QStandardPaths::PicturesLocation;
    if (id == KnownLibraryId::Music) location = QStandardPaths::MusicLocation;
    if (id == KnownLibraryId::Videos) location = QStandardPaths::MoviesLocation;
    std::string path = QStandardPaths::writableLocation(location).toStdString();
    if (path.empty()) throw UnexpectedStorageException("The user folder of this library is not known.");
    std::error_code ec;
    // Must precede the opening, which throws for a missing folder; one that already exists is no
    // error.
    std::filesystem::create_directories(path, ec);
    if (ec) ThrowForErrno(ec.value(), "Cannot create the library folder", path);
    auto folder = co_await StorageFolder::GetFolderFromPathAsync(path);
    co_return std::make_shared<StorageLibrary>(std::move(folder));
}

} // namespace Velmora::Platform::Storage
