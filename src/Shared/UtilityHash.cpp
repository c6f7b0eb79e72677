/*
 * Computes a file's fingerprint on a worker and turns any exception from that work into a logged
 * error and a result of 0. Callers of GetHash therefore have to treat 0 as "no hash" and not as a
 * key to group by.
 */
#include "Shared/Utility.h"

#include "Platform/Async/Awaitables.h"
#include "Platform/Log.h"
#include "Platform/Storage/StorageFile.h"
#include "Services/ContentHasher.h"

#include <exception>
#include <memory>
#include <string>

namespace Velmora::Shared {

Platform::Task<std::uint64_t> Utility::GetHash(std::shared_ptr<Platform::Storage::StorageFile> file, std::uint64_t file_size) {
    const std::string path = file->Path();
    std::string error;
    try {
        // The engine's fingerprint, read on a worker. Named before the co_await: GCC 12
        // destroys a capturing lambda written inside it twice.
        auto work = Platform::RunOnWorker([path, file_size] {
            Services::ContentHasher hasher;
            const auto opened = Services::ContentHasher::Open(path);
            return hasher.Fingerprint(opened, file_size);
        });
        co_return co_await work;
    } catch (const std::exception& e) {
        error = e.what();
    } catch (...) {
        error = "Unknown error";
    }
    // Reached only after a failure, since success has already returned.
    LogHashFailure(path, file_size, error);
    co_return 0;
}

void Utility::LogHashFailure(const std::string& path, std::uint64_t file_size, const std::string& message) {
    Platform::Log::Information("Checking Hash For File: " + Platform::Log::Escaped(path) + " having size :" + std::to_string(file_size));
    Platform::Log::Error(Platform::Log::Escaped(message));
}

} // namespace Velmora::Shared
