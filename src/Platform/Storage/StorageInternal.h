#pragma once
// Helpers shared by the storage sources; not part of the public interface.
#include "Platform/Async/Awaitables.h"
#include "Platform/Async/Task.h"
#include "Platform/Storage/StorageItem.h"

#include <cstdint>
#include <string>
#include <type_traits>

namespace Velmora::Platform::Storage::Internal {

// Throws std::invalid_argument unless name is one path component ("a.txt", not "", ".",
// "..", or anything with a '/' or a NUL).
void RequirePlainName(const std::string& name, const char* what);

// Runs work that reads the disk (and may block on a slow or hung drive) off the UI thread:
// on a worker, or at once when the caller already is one.
template <typename F>
Task<std::invoke_result_t<F&>> OffUiThread(F work) {
    if (WorkerPool::OnWorkerThread()) co_return work();
    auto onWorker = RunOnWorker(std::move(work));
    co_return co_await onWorker;
}

// Lexically normal absolute form of path (no trailing '/', except for "/").
std::string NormalAbsolute(const std::string& path);

// "<dir>/<name>" without doubling the separator.
std::string Join(const std::string& dir, const std::string& name);

// What one status call tells, before any time is put in the local offset.
struct RawStatus {
    std::uint64_t Size = 0;
    std::uint64_t Device = 0;
    std::uint64_t Inode = 0;
    std::int64_t CreatedSeconds = 0; // birth time, or the status-change time where none is kept
    std::int64_t ModifiedSeconds = 0;
    std::int64_t ChangedNanoseconds = 0;
    std::uint32_t CreatedNanoseconds = 0;
    std::uint32_t ModifiedNanoseconds = 0;
    std::uint32_t Links = 0;
    bool IsDirectory = false;
    bool IsRegular = false;
    bool IsSymlink = false;
    bool ReadOnly = false;
};
// Status of name relative to dirFd as ReadItemStatusAt reads it; returns the errno value.
int ReadRawStatusAt(int dirFd, const char* name, bool noFollow, RawStatus& raw);
// The item status the raw status gives.
ItemStatus ToItemStatus(const RawStatus& raw);

// Status of name relative to the open folder dirFd (AT_FDCWD for a full path), never
// following a final symbolic link when noFollow is set. Returns the errno value, 0 on
// success; isSymlink tells whether the item itself is a link.
int ReadItemStatusAt(int dirFd, const char* name, bool noFollow, ItemStatus& status, bool& isSymlink, bool& isRegular);

// Moves the item to the freedesktop.org Trash; throws when that is not possible.
void MoveToTrash(const std::string& path);

} // namespace Velmora::Platform::Storage::Internal
