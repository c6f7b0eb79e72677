/*
 * Locates the settings file and runs its blocking creation, reading and writing on a worker, each
 * as a lambda that owns its strings while the coroutine waits.
 */
#include "Tamsel/PersistentStorage.h"

#include "Platform/LocalFolder.h"
#include "Platform/Storage/ByteOrderMark.h"
#include "Platform/Storage/FileReplacement.h"
#include "Platform/Storage/RegularFile.h"

#include <filesystem>

namespace Velmora::Tamsel {

std::string PersistentStorage::AppFolder() { return Platform::LocalFolder::Path(); }

Platform::Task<std::string> PersistentStorage::GetSettingsFile() {
    // The lambda below copies this path rather than moving it, because it is still returned after
    // the wait.
    std::string path = (std::filesystem::path(AppFolder()) / "Settings.json").string();
    // The work is named first: GCC 12 destroys a lambda temporary with captures twice when
    // it is written inside the co_await expression.
    auto work = [path] { Platform::Storage::RegularFile::CreateIfMissing(path); };
    co_await Platform::RunOnWorker(std::move(work));
    co_return path;
}

Platform::Task<void> PersistentStorage::WriteTextAsync(std::string file, std::string text) {
    auto work = [file = std::move(file), text = std::move(text)] { Platform::Storage::FileReplacement::ReplaceContent(file, text); };
    co_await Platform::RunOnWorker(std::move(work));
}

Platform::Task<std::string> PersistentStorage::ReadTextAsync(std::string file) {
    // Decoding happens on the worker too, and MaxFileBytes is handed to the read, so the limit
    // applies before any text is decoded.
    auto work = [file = std::move(file)] { return Platform::Storage::ByteOrderMark::Decode(Platform::Storage::RegularFile::ReadAll(file, MaxFileBytes)); };
    co_return co_await Platform::RunOnWorker(std::move(work));
}

} // namespace Velmora::Tamsel
