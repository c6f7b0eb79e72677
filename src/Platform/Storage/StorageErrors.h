#pragma once
#include <cstdint>
#include <stdexcept>
#include <string>

namespace Velmora::Platform::Storage {

// The failure kinds that callers tell apart.
enum class StorageErrorKind {
    AccessDenied, // EACCES, EPERM, or a path refused because it leaves its folder
    NotFound,     // ENOENT, ENOTDIR, or an unknown access token
    Disconnected, // ESTALE, EIO, ENOTCONN, EHOSTDOWN: the medium went away; worth retrying
    Unexpected,   // everything else
};

// A failed storage operation. HResult() gives the platform-style result code of the kind
// (0x80070005, 0x80070002, 0x80010108, 0x8000FFFF) for log lines that print one.
class StorageException : public std::runtime_error {
public:
    StorageException(StorageErrorKind kind, const std::string& message, int errorNumber = 0);
    StorageErrorKind Kind() const { return kind_; }
    // The errno value behind the failure, 0 when there is none.
    int ErrorNumber() const { return errorNumber_; }
    std::int32_t HResult() const;

private:
    StorageErrorKind kind_;
    int errorNumber_;
};

class AccessDeniedException : public StorageException {
public:
    explicit AccessDeniedException(const std::string& message, int errorNumber = 0)
        : StorageException(StorageErrorKind::AccessDenied, message, errorNumber) {}
};

// A relative path (or a symbolic link on it) that would reach outside its folder.
class PathOutsideFolderException : public AccessDeniedException {
public:
    explicit PathOutsideFolderException(const std::string& message) : AccessDeniedException(message) {}
};

class NotFoundException : public StorageException {
public:
    explicit NotFoundException(const std::string& message, int errorNumber = 0)
        : StorageException(StorageErrorKind::NotFound, message, errorNumber) {}
};

class DisconnectedException : public StorageException {
public:
    explicit DisconnectedException(const std::string& message, int errorNumber = 0)
        : StorageException(StorageErrorKind::Disconnected, message, errorNumber) {}
};

class UnexpectedStorageException : public StorageException {
public:
    explicit UnexpectedStorageException(const std::string& message, int errorNumber = 0)
        : StorageException(StorageErrorKind::Unexpected, message, errorNumber) {}
};

// The kind an errno value belongs to.
StorageErrorKind KindOfErrno(int errorNumber);

// Throws the exception of errorNumber's kind with "<what> '<path>': <strerror>".
[[noreturn]] void ThrowForErrno(int errorNumber, const std::string& what, const std::string& path);

} // namespace Velmora::Platform::Storage
