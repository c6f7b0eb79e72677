#include "Platform/Storage/StorageErrors.h"

#include "Platform/Log.h"

#include <cerrno>
#include <cstring>

namespace Velmora::Platform::Storage {

// The message is plain text and may name the item as it is. A log line escapes it (a name
// holding a line feed must not start a line of its own); a dialog shows it unchanged.
StorageException::StorageException(StorageErrorKind kind, const std::string& message, int errorNumber)
    : std::runtime_error(message), kind_(kind), errorNumber_(errorNumber) {}

std::int32_t StorageException::HResult() const {
    switch (kind_) {
    case StorageErrorKind::AccessDenied: return static_cast<std::int32_t>(0x80070005u);
    case StorageErrorKind::NotFound: return static_cast<std::int32_t>(0x80070002u);
    case StorageErrorKind::Disconnected: return static_cast<std::int32_t>(0x80010108u);
    case StorageErrorKind::Unexpected: break;
    }
    return static_cast<std::int32_t>(0x8000FFFFu);
}

StorageErrorKind KindOfErrno(int errorNumber) {
    switch (errorNumber) {
    case EACCES:
    case EPERM: return StorageErrorKind::AccessDenied;
    case ENOENT:
    case ENOTDIR: return StorageErrorKind::NotFound;
    case ESTALE:
    case EIO:
    case ENOTCONN:
    case EHOSTDOWN: return StorageErrorKind::Disconnected;
    default: return StorageErrorKind::Unexpected;
    }
}

void ThrowForErrno(int errorNumber, const std::string& what, const std::string& path) {
    std::string message = what + " '" + path + "': " + std::strerror(errorNumber);
    switch (KindOfErrno(errorNumber)) {
    case StorageErrorKind::AccessDenied: throw AccessDeniedException(message, errorNumber);
    case StorageErrorKind::NotFound: throw NotFoundException(message, errorNumber);
    case StorageErrorKind::Disconnected: throw DisconnectedException(message, errorNumber);
    case StorageErrorKind::Unexpected: break;
    }
    throw UnexpectedStorageException(message, errorNumber);
}

} // namespace Velmora::Platform::Storage
