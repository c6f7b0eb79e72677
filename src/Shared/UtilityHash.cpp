#include "Shared/Utility.h"

#include "Platform/Async/Awaitables.h"
#include "Platform/Log.h"
#include "Platform/Storage/StorageFile.h"
#include "Shared/Mivhash.h"

#include <xxhash.h>

#include <array>
#include <memory>
#include <stdexcept>
#include <vector>

namespace Velmora::Shared {

namespace {

constexpr std::int64_t SampleOffset = 2048;
constexpr std::size_t FirstSampleLength = 4096;
constexpr std::size_t LastSampleLength = 2048;
constexpr std::size_t WholeReadChunk = 1 << 20;

std::size_t ReadFully(Platform::Storage::RandomAccessStream& stream, std::uint8_t* buffer, std::size_t count) {
    std::size_t total = 0;
    while (total < count) {
        auto n = stream.Read(buffer + total, count - total);
        if (n == 0) break;
        total += n;
    }
    return total;
}

struct XxhStateDeleter {
    void operator()(XXH3_state_t* s) const { XXH3_freeState(s); }
};

} // namespace

bool Utility::SampledHashIsWholeContent(std::uint64_t file_size) {
    return file_size > 0 && file_size < static_cast<std::uint64_t>(SampleOffset);
}

std::uint64_t Utility::ComputeWholeContentHash(Platform::Storage::RandomAccessStream& stream, std::uint64_t file_size) {
    std::unique_ptr<XXH3_state_t, XxhStateDeleter> state(XXH3_createState());
    if (!state || XXH3_64bits_reset_withSeed(state.get(), file_size) != XXH_OK)
        throw std::runtime_error("Cannot set up the content digest.");
    stream.Seek(0, Platform::Storage::SeekOrigin::Begin);
    std::vector<std::uint8_t> buffer(WholeReadChunk);
    std::uint64_t total = 0;
    for (;;) {
        auto n = stream.Read(buffer.data(), buffer.size());
        if (n == 0) break;
        XXH3_64bits_update(state.get(), buffer.data(), n);
        total += n;
    }
    // A file that changed length since its size was read is not the file that was counted.
    if (total != file_size)
        throw std::runtime_error("The file changed while it was read (" + std::to_string(total) + " of " +
                                 std::to_string(file_size) + " bytes).");
    auto key = XXH3_64bits_digest(state.get());
    return key == 0 ? 1 : key; // 0 means "no hash"
}

std::uint64_t Utility::ComputeSampledHash(Platform::Storage::RandomAccessStream& stream, std::uint64_t file_size) {
    auto length = stream.Size();
    if (SampledHashIsWholeContent(length)) return ComputeWholeContentHash(stream, file_size);

    std::array<std::uint8_t, FirstSampleLength> a{};
    std::array<std::uint8_t, LastSampleLength> b{};
    stream.Seek(SampleOffset, Platform::Storage::SeekOrigin::Begin);
    auto lengthA = ReadFully(stream, a.data(), a.size());
    // Fails (out_of_range) for a file shorter than 2048 bytes, i.e. an empty one here.
    stream.Seek(-static_cast<std::int64_t>(LastSampleLength), Platform::Storage::SeekOrigin::End);
    auto lengthB = ReadFully(stream, b.data(), b.size());

    std::uint32_t hA = Mivhash::CalculateHash(a, static_cast<std::int32_t>(lengthA), 0);
    std::uint32_t hB = Mivhash::CalculateHash(b, static_cast<std::int32_t>(lengthB), 0);
    std::uint64_t doubled = static_cast<std::uint32_t>(2U * hA);
    return doubled + file_size + hB;
}

void Utility::LogHashFailure(const std::string& path, std::uint64_t file_size, const std::string& message) {
    Platform::Log::Information("Checking Hash For File: " + Platform::Log::Escaped(path) + " having size :" + std::to_string(file_size));
    Platform::Log::Error(message);
}

namespace {

template <typename Compute>
Platform::Task<std::uint64_t> HashOnWorker(std::shared_ptr<Platform::Storage::StorageFile> file, std::uint64_t file_size,
                                           Compute compute) {
    std::string error;
    try {
        auto stream = co_await file->OpenReadAsync();
        // Named before the co_await: GCC 12 destroys a capturing lambda written inside it twice.
        auto work = [stream, file_size, compute] {
            auto value = compute(*stream, file_size);
            stream->Close();
            return value;
        };
        auto result = co_await Platform::RunOnWorker(std::move(work));
        co_return result;
    } catch (const std::exception& e) {
        error = e.what();
    } catch (...) {
        error = "Unknown error";
    }
    Utility::LogHashFailure(file->Path(), file_size, error);
    co_return 0;
}

} // namespace

Platform::Task<std::uint64_t> Utility::GetHash(std::shared_ptr<Platform::Storage::StorageFile> file, std::uint64_t file_size) {
    return HashOnWorker(std::move(file), file_size, &Utility::ComputeSampledHash);
}

Platform::Task<std::uint64_t> Utility::GetWholeContentHash(std::shared_ptr<Platform::Storage::StorageFile> file,
                                                           std::uint64_t file_size) {
    return HashOnWorker(std::move(file), file_size, &Utility::ComputeWholeContentHash);
}

} // namespace Velmora::Shared
