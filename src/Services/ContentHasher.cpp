#include "Services/ContentHasher.h"

#include "Platform/Storage/StorageErrors.h"
#include "Shared/Mivhash.h"

#include <openssl/evp.h>

#include <cerrno>
#include <fcntl.h>
#include <stdexcept>
#include <utility>
#include <sys/stat.h>
#include <unistd.h>

namespace Velmora::Services {

namespace {

constexpr std::uint64_t SampleOffset = 2048;
constexpr std::size_t FirstSampleLength = 4096;
constexpr std::size_t LastSampleLength = 2048;
// Large enough for few system calls, small enough to stay in the cache beside the digest.
constexpr std::size_t ReadChunk = 256 * 1024;

std::int64_t Nanoseconds(const struct timespec& t) { return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec; }

// Reads up to count bytes at offset; fewer only at the end of the file.
std::size_t ReadAt(int fd, std::uint8_t* buffer, std::size_t count, std::uint64_t offset, const std::string& path) {
    std::size_t done = 0;
    while (done < count) {
        ssize_t n = ::pread(fd, buffer + done, count - done, static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR) continue;
            Platform::Storage::ThrowForErrno(errno, "Cannot read", path);
        }
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

const EVP_MD* Sha256() {
    // Fetched once: looking the algorithm up per file costs more than hashing a small one.
    static EVP_MD* md = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    if (!md) throw std::runtime_error("SHA-256 is not available from libcrypto.");
    return md;
}

} // namespace

struct ContentHasher::Context {
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    ~Context() { EVP_MD_CTX_free(ctx); }
};

ContentHasher::File::File(int fd, std::string path, Stamp when) : fd_(fd), path_(std::move(path)), when_(when) {}

ContentHasher::File::File(File&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)), when_(other.when_) {}

ContentHasher::File::~File() {
    if (fd_ >= 0) ::close(fd_);
}

ContentHasher::ContentHasher() : context_(std::make_unique<Context>()), buffer_(ReadChunk) {
    if (!context_->ctx) throw std::bad_alloc();
}

ContentHasher::~ContentHasher() = default;

ContentHasher::File ContentHasher::Open(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) Platform::Storage::ThrowForErrno(errno, "Cannot open", path);
    File file(fd, path, {});
    struct stat st {};
    if (::fstat(fd, &st) != 0) Platform::Storage::ThrowForErrno(errno, "Cannot read the properties of", path);
    if (!S_ISREG(st.st_mode)) throw Platform::Storage::NotFoundException("'" + path + "' is not a regular file.");
    file.when_ = Stamp{static_cast<std::uint64_t>(st.st_size), Nanoseconds(st.st_mtim), Nanoseconds(st.st_ctim)};
    return file;
}

std::uint64_t ContentHasher::Fingerprint(const File& file, std::uint64_t file_size) {
    const std::uint64_t length = file.when_.Size;
    if (length < SampleOffset) {
        throw std::out_of_range("Cannot position '" + file.path_ + "' before its start (offset -" +
                                std::to_string(LastSampleLength) + " from the end).");
    }
    std::uint8_t* a = buffer_.data();
    std::uint8_t* b = buffer_.data() + FirstSampleLength;
    auto lengthA = ReadAt(file.fd_, a, FirstSampleLength, SampleOffset, file.path_);
    auto lengthB = ReadAt(file.fd_, b, LastSampleLength, length - LastSampleLength, file.path_);
    std::uint32_t hA = Shared::Mivhash::CalculateHash({a, lengthA}, static_cast<std::int32_t>(lengthA), 0);
    std::uint32_t hB = Shared::Mivhash::CalculateHash({b, lengthB}, static_cast<std::int32_t>(lengthB), 0);
    std::uint64_t doubled = static_cast<std::uint32_t>(2U * hA);
    return doubled + file_size + hB;
}

ContentHasher::Digest ContentHasher::WholeDigest(const File& file, std::uint64_t file_size, const std::atomic<bool>* stop) {
    if (file_size == 0) {
        throw std::out_of_range("Cannot position '" + file.path_ + "' before its start (offset -" +
                                std::to_string(LastSampleLength) + " from the end).");
    }
    auto* ctx = context_->ctx;
    if (EVP_DigestInit_ex(ctx, Sha256(), nullptr) != 1) throw std::runtime_error("Cannot set up the content digest.");
    ::posix_fadvise(file.fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
    std::uint64_t total = 0;
    for (;;) {
        if (stop && stop->load(std::memory_order_relaxed)) throw std::runtime_error("The scan was stopped.");
        ssize_t n = ::pread(file.fd_, buffer_.data(), buffer_.size(), static_cast<off_t>(total));
        if (n < 0) {
            if (errno == EINTR) continue;
            Platform::Storage::ThrowForErrno(errno, "Cannot read", file.path_);
        }
        if (n == 0) break;
        EVP_DigestUpdate(ctx, buffer_.data(), static_cast<std::size_t>(n));
        total += static_cast<std::uint64_t>(n);
    }
    // A file that changed length since its size was read is not the file that was counted.
    if (total != file_size)
        throw std::runtime_error("The file changed while it was read (" + std::to_string(total) + " of " +
                                 std::to_string(file_size) + " bytes).");
    Digest digest{};
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(ctx, digest.data(), &length) != 1 || length != digest.size())
        throw std::runtime_error("Cannot finish the content digest.");
    return digest;
}

} // namespace Velmora::Services
