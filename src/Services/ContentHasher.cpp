/*
 * Computes two values for telling file contents apart: a quick fingerprint from two short samples
 * and a SHA-256 digest of the whole content. Open or OpenAt yields a File with its size and times,
 * which the other methods read through. The whole-file fingerprints leave the content in the
 * buffer, so that HeldDigest can follow without reading again; the next read drops it. Buffer and
 * digest context are shared by these methods, so one hasher must not be used by two threads at
 * once.
 */
#include "Services/ContentHasher.h"

#include "Platform/Storage/StorageErrors.h"
#include "Shared/Mivhash.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <stdexcept>
#include <utility>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

namespace Velmora::Services {

namespace {

// Also the smallest size that has a fingerprint: it equals the length of the last sample, so from
// 2048 bytes on that sample fits into the file.
constexpr std::uint64_t SampleOffset = 2048;
constexpr std::size_t FirstSampleLength = 4096;
constexpr std::size_t LastSampleLength = 2048;
// Large enough for few system calls, small enough to stay in the cache beside the digest.
constexpr std::size_t ReadChunk = 256 * 1024;
// Up to this many bytes from the first sample's start, both samples are read at once.
constexpr std::uint64_t JointSampleSpan = 12 * 1024;
// Below this, the kernel's own read-ahead covers the file.
constexpr std::uint64_t SequentialHint = 1024 * 1024;

// Folds both parts into one integer, so times compare with a single test: 1 s and 500,000,000 ns
// give 1,500,000,000.
std::int64_t Nanoseconds(const struct timespec& t) { return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec; }

// Reads up to count bytes at offset; fewer only at the end of the file.
template <typename PathOf>
std::size_t ReadAt(int fd, std::uint8_t* buffer, std::size_t count, std::uint64_t offset, const PathOf& path) {
    std::size_t done = 0;
    // pread may return less than was asked for before the end of the file, so it is repeated until
    // the count is full or it returns 0.
    while (done < count) {
        ssize_t n = ::pread(fd, buffer + done, count - done, static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR) continue;
            // Saved first, because building the path may allocate and change errno. The path comes
            // from a callable so that successful reads never build the string.
            const int err = errno;
            Platform::Storage::ThrowForErrno(err, "Cannot read", path());
        }
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

const EVP_MD* Sha256() {
    // Fetched once: looking the algorithm up per file costs more than hashing a small one.
    static EVP_MD* md = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    // A failed fetch is remembered as well, so later calls throw here too.
    if (!md) throw std::runtime_error("SHA-256 is not available from libcrypto.");
    return md;
}

} // namespace

// Owns the OpenSSL context. A failed allocation leaves ctx null, which the constructor of
// ContentHasher turns into bad_alloc; freeing null does nothing.
struct ContentHasher::Context {
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    ~Context() { EVP_MD_CTX_free(ctx); }
};

ContentHasher::File::File(int fd, std::string path, Stamp when) : fd_(fd), path_(std::move(path)), when_(when) {}

// Borrows the folder string and the characters of the name, so both must outlive this File. The
// full path is put together only when Path is called.
ContentHasher::File::File(int fd, const std::string& folder, std::string_view name) : fd_(fd), folder_(&folder), name_(name) {}

// The source is left with -1, so exactly one of the two objects closes the descriptor.
ContentHasher::File::File(File&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)), folder_(other.folder_), name_(other.name_),
      when_(other.when_) {}

std::string ContentHasher::File::Path() const {
    if (!folder_) return path_;
    std::string path = *folder_;
    // "/a" and "b" give "/a/b", while the root "/" does not get a second slash.
    if (path.empty() || path.back() != '/') path += '/';
    path += name_;
    return path;
}

ContentHasher::File::~File() {
    if (fd_ >= 0) ::close(fd_);
}

ContentHasher::ContentHasher() : context_(std::make_unique<Context>()), buffer_(ReadChunk) {
    if (!context_->ctx) throw std::bad_alloc();
}

ContentHasher::~ContentHasher() = default;

namespace {
// O_NONBLOCK keeps the open from waiting on a named pipe without a writer, and O_NOFOLLOW makes it
// fail if the last component is a symbolic link. Other special files that do open are refused by
// Stamped.
constexpr int OpenFlags = O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC;
} // namespace

// Takes the status of the file just opened; anything but a regular file is refused.
void ContentHasher::Stamped(File& file) {
    struct stat st {};
    // Asks the descriptor and not the path, so size and times belong to the file that will be read
    // even if the path is replaced meanwhile.
    if (::fstat(file.fd_, &st) != 0) {
        const int err = errno;
        Platform::Storage::ThrowForErrno(err, "Cannot read the properties of", file.Path());
    }
    if (!S_ISREG(st.st_mode)) throw Platform::Storage::NotFoundException("'" + file.Path() + "' is not a regular file.");
    file.when_ = Stamp{static_cast<std::uint64_t>(st.st_size), Nanoseconds(st.st_mtim), Nanoseconds(st.st_ctim)};
}

ContentHasher::File ContentHasher::Open(const std::string& path) {
    int fd = ::open(path.c_str(), OpenFlags);
    if (fd < 0) Platform::Storage::ThrowForErrno(errno, "Cannot open", path);
    // The File takes over the descriptor before Stamped runs, so it is closed if that throws.
    File file(fd, path, Stamp{});
    Stamped(file);
    return file;
}

ContentHasher::File ContentHasher::OpenAt(int folderFd, const std::string& folder, std::string_view name) {
    // A name is one component of at most 255 bytes; anything else is not a file of the folder.
    char text[256];
    // The buffer holds 255 bytes and the terminator. Names with a slash, "." and ".." are refused
    // because openat would resolve them to something other than an entry of the folder; an
    // embedded null would cut the name short.
    const bool plain = !name.empty() && name.size() < sizeof text && name != "." && name != ".." &&
                       name.find('/') == std::string_view::npos && name.find('\0') == std::string_view::npos;
    // Created without a descriptor first, so that its Path can serve the error messages below.
    File file(-1, folder, name);
    if (!plain) throw Platform::Storage::NotFoundException("'" + file.Path() + "' is not a file name.");
    // A string_view need not end in a null character, which openat requires.
    name.copy(text, name.size());
    text[name.size()] = '\0';
    file.fd_ = ::openat(folderFd, text, OpenFlags);
    if (file.fd_ < 0) {
        const int err = errno;
        Platform::Storage::ThrowForErrno(err, "Cannot open", file.Path());
    }
    Stamped(file);
    return file;
}

// Asks the kernel to bring the sample ranges into the page cache without waiting for them, which
// gives a later CachedFingerprint the chance to succeed.
void ContentHasher::AskForSamples(const File& file) {
    const std::uint64_t length = file.when_.Size;
    if (length < SampleOffset) return;
    ::posix_fadvise(file.fd_, static_cast<off_t>(SampleOffset), static_cast<off_t>(FirstSampleLength), POSIX_FADV_WILLNEED);
    // Up to 6144 bytes the first range already runs to the end of the file.
    if (length > SampleOffset + FirstSampleLength)
        ::posix_fadvise(file.fd_, static_cast<off_t>(length - LastSampleLength), static_cast<off_t>(LastSampleLength),
                        POSIX_FADV_WILLNEED);
}

// Samples up to 4096 bytes from offset 2048 and the last 2048 bytes. They are placed by the size
// taken at opening, while file_size only enters the sum. CachedFingerprint and FingerprintOf must
// give the same value for the same bytes, so a change to the sampling or the sum has to be made in
// all three.
std::uint64_t ContentHasher::Fingerprint(const File& file, std::uint64_t file_size) {
    holding_ = false;
    const std::uint64_t length = file.when_.Size;
    if (length < SampleOffset) {
        throw std::out_of_range("Cannot position '" + file.Path() + "' before its start (offset -" +
                                std::to_string(LastSampleLength) + " from the end).");
    }
    const auto pathOf = [&file] { return file.Path(); };
    std::uint8_t* a = buffer_.data();
    std::uint8_t* b = buffer_.data() + FirstSampleLength;
    std::size_t lengthA = 0, lengthB = 0;
    // A small file's two samples lie within a few kilobytes of each other: one read.
    const std::uint64_t span = length - SampleOffset;
    // A file of 10000 bytes has a span of 7952, so one read covers 2048 to the end; the last
    // sample then starts 5904 bytes into the buffer, at file offset 7952. At 3000 bytes the last
    // sample starts at 952, before the first one, so two reads are needed. A joint read that falls
    // short also ends in the second branch.
    if (length >= SampleOffset + LastSampleLength && span <= JointSampleSpan &&
        ReadAt(file.fd_, a, span, SampleOffset, pathOf) == span) {
        lengthA = static_cast<std::size_t>(std::min<std::uint64_t>(FirstSampleLength, span));
        b = a + (span - LastSampleLength);
        lengthB = LastSampleLength;
    } else {
        lengthA = ReadAt(file.fd_, a, FirstSampleLength, SampleOffset, pathOf);
        lengthB = ReadAt(file.fd_, b, LastSampleLength, length - LastSampleLength, pathOf);
    }
    std::uint32_t hA = Shared::Mivhash::CalculateHash({a, lengthA}, static_cast<std::int32_t>(lengthA), 0);
    std::uint32_t hB = Shared::Mivhash::CalculateHash({b, lengthB}, static_cast<std::int32_t>(lengthB), 0);
    // Doubling wraps at 32 bits before the value is widened: 0x80000001 becomes 2. The additions
    // below are done in 64 bits and keep their carry.
    std::uint64_t doubled = static_cast<std::uint32_t>(2U * hA);
    return doubled + file_size + hB;
}

// Gives the same value as Fingerprint or nothing at all. Nothing means that some bytes were not at
// hand or the file is too short; the caller then uses Fingerprint.
std::optional<std::uint64_t> ContentHasher::CachedFingerprint(const File& file, std::uint64_t file_size) {
    holding_ = false;
    const std::uint64_t length = file.when_.Size;
    if (length < SampleOffset) return std::nullopt; // Fingerprint tells why
    // Bytes only from the page cache: any read that would wait for the drive, or finds only
    // part of its bytes there, gives up (and Fingerprint reads them after all).
    const auto cached = [&file](std::uint8_t* to, std::size_t count, std::uint64_t offset) -> std::size_t {
        struct iovec part {to, count};
        const ssize_t n = ::preadv2(file.fd_, &part, 1, static_cast<off_t>(offset), RWF_NOWAIT);
        // An error, such as the one for data not in the cache, counts as no bytes, and the length
        // checks below turn it into a refusal.
        return n < 0 ? 0 : static_cast<std::size_t>(n);
    };
    std::uint8_t* a = buffer_.data();
    std::uint8_t* b = buffer_.data() + FirstSampleLength;
    std::size_t lengthA = 0;
    const std::uint64_t span = length - SampleOffset;
    if (length >= SampleOffset + LastSampleLength && span <= JointSampleSpan) {
        if (cached(a, span, SampleOffset) != span) return std::nullopt;
        lengthA = static_cast<std::size_t>(std::min<std::uint64_t>(FirstSampleLength, span));
        b = a + (span - LastSampleLength);
    } else {
        // As Fingerprint reads it: the first sample may end early at the end of the file.
        lengthA = cached(a, FirstSampleLength, SampleOffset);
        // A short first sample is accepted only if it ends exactly at the end of the file: with
        // 3000 bytes, 952 are read and 2048 + 952 = 3000. Any other short read means that part was
        // not cached.
        if (lengthA != FirstSampleLength && SampleOffset + lengthA != length) return std::nullopt;
        if (cached(b, LastSampleLength, length - LastSampleLength) != LastSampleLength) return std::nullopt;
    }
    std::uint32_t hA = Shared::Mivhash::CalculateHash({a, lengthA}, static_cast<std::int32_t>(lengthA), 0);
    std::uint32_t hB = Shared::Mivhash::CalculateHash({b, LastSampleLength}, static_cast<std::int32_t>(LastSampleLength), 0);
    std::uint64_t doubled = static_cast<std::uint32_t>(2U * hA);
    return doubled + file_size + hB;
}

// Needs a length of at least 2048, since both subtractions would wrap round below that. For 3000
// bytes the samples are 2048 to 3000 and 952 to 3000, overlapping as they do when read from the
// file.
std::uint64_t ContentHasher::FingerprintOf(const std::uint8_t* bytes, std::uint64_t length, std::uint64_t file_size) {
    // As Fingerprint reads them: up to 4096 bytes from 2048, and the last 2048.
    const auto lengthA = static_cast<std::size_t>(std::min<std::uint64_t>(FirstSampleLength, length - SampleOffset));
    const std::uint8_t* a = bytes + SampleOffset;
    const std::uint8_t* b = bytes + (length - LastSampleLength);
    std::uint32_t hA = Shared::Mivhash::CalculateHash({a, lengthA}, static_cast<std::int32_t>(lengthA), 0);
    std::uint32_t hB = Shared::Mivhash::CalculateHash({b, LastSampleLength}, static_cast<std::int32_t>(LastSampleLength), 0);
    std::uint64_t doubled = static_cast<std::uint32_t>(2U * hA);
    return doubled + file_size + hB;
}

std::uint64_t ContentHasher::FingerprintWhole(const File& file, std::uint64_t file_size) {
    holding_ = false;
    const std::uint64_t length = file.when_.Size;
    // The read below asks for length + 1 bytes into the buffer, so ReadWhole may only agree to
    // sizes that leave room for that extra byte.
    if (!ReadWhole(length)) return Fingerprint(file, file_size);
    // One byte more than it held when opened: a read that gets it shows the file grew.
    const auto n = ReadAt(file.fd_, buffer_.data(), static_cast<std::size_t>(length) + 1, 0, [&file] { return file.Path(); });
    if (n != length) return Fingerprint(file, file_size); // changed meanwhile: read as any other
    // Set only after the read matched the expected size, so the buffer is never offered to
    // HeldDigest with partial content.
    held_ = n;
    heldSize_ = length;
    holding_ = true;
    return FingerprintOf(buffer_.data(), length, file_size);
}

std::optional<std::uint64_t> ContentHasher::CachedFingerprintWhole(const File& file, std::uint64_t file_size) {
    holding_ = false;
    const std::uint64_t length = file.when_.Size;
    if (!ReadWhole(length)) return CachedFingerprint(file, file_size);
    // Bytes only from the page cache, as CachedFingerprint takes them.
    struct iovec part {buffer_.data(), static_cast<std::size_t>(length) + 1};
    const ssize_t n = ::preadv2(file.fd_, &part, 1, 0, RWF_NOWAIT);
    // Unlike FingerprintWhole, this does not fall back to reading: a partly cached, grown or
    // shrunken file gives nothing.
    if (n < 0 || static_cast<std::uint64_t>(n) != length) return std::nullopt;
    held_ = static_cast<std::size_t>(n);
    heldSize_ = length;
    holding_ = true;
    return FingerprintOf(buffer_.data(), length, file_size);
}

// Digests the content left by the last whole-file fingerprint. The bytes held, the size at opening
// and the caller's size must all agree; otherwise nothing is returned and WholeDigest has to read
// the file. The result is a plain SHA-256, as WholeDigest gives for a file of one piece.
std::optional<ContentHasher::Digest> ContentHasher::HeldDigest(std::uint64_t file_size) {
    if (!holding_ || held_ != file_size || heldSize_ != file_size || file_size == 0) return std::nullopt;
    auto* ctx = context_->ctx;
    Digest digest{};
    unsigned int length = 0;
    if (EVP_DigestInit_ex(ctx, Sha256(), nullptr) != 1 || EVP_DigestUpdate(ctx, buffer_.data(), held_) != 1 ||
        EVP_DigestFinal_ex(ctx, digest.data(), &length) != 1 || length != digest.size())
        return std::nullopt;
    return digest;
}

// A file of one piece gets the SHA-256 of its bytes; a larger one gets a digest over its piece
// digests. Calling PieceDigest for each piece and then Combined gives the same result, so the
// pieces may be digested separately.
ContentHasher::Digest ContentHasher::WholeDigest(const File& file, std::uint64_t file_size, const std::atomic<bool>* stop,
                                                std::atomic<std::uint64_t>* bytesRead) {
    if (file_size == 0) {
        throw std::out_of_range("Cannot position '" + file.Path() + "' before its start (offset -" +
                                std::to_string(LastSampleLength) + " from the end).");
    }
    const auto pieces = PieceCount(file_size);
    if (pieces == 1) return DigestRange(file, file_size, 0, file_size, true, stop, bytesRead);
    std::vector<Digest> digests(pieces);
    for (std::uint64_t i = 0; i < pieces; ++i) digests[i] = PieceDigest(file, file_size, i, stop, bytesRead);
    return Combined(file_size, digests.data(), digests.size());
}

ContentHasher::Digest ContentHasher::PieceDigest(const File& file, std::uint64_t file_size, std::uint64_t piece,
                                                const std::atomic<bool>* stop, std::atomic<std::uint64_t>* bytesRead) {
    const std::uint64_t offset = piece * PieceBytes;
    if (offset >= file_size) throw std::out_of_range("No piece " + std::to_string(piece) + " in '" + file.Path() + "'.");
    // The last piece takes what is left. With a size of two pieces and 10 bytes, piece 2 has
    // length 10 and is the one that also checks for the end of the file; piece 3 would start
    // beyond it and is refused above.
    const std::uint64_t length = std::min(PieceBytes, file_size - offset);
    return DigestRange(file, file_size, offset, length, offset + length == file_size, stop, bytesRead);
}

// The piece digests must be given in file order, since they are hashed as one block. It works on a
// context of its own and leaves the hasher's context and buffer alone.
ContentHasher::Digest ContentHasher::Combined(std::uint64_t file_size, const Digest* pieces, std::size_t count) {
    auto* ctx = EVP_MD_CTX_new();
    if (!ctx) throw std::bad_alloc();
    std::uint8_t size[8];
    // Written lowest byte first whatever the machine's own order, so 258 becomes 2, 1 and six
    // zeros.
    for (int i = 0; i < 8; ++i) size[i] = static_cast<std::uint8_t>(file_size >> (8 * i));
    // Keeps the hashed input of a combined digest distinct from that of a plain one. Changing the
    // text changes every combined digest.
    static constexpr char Tag[] = "velmora-pieces-v1";
    bool ok = EVP_DigestInit_ex(ctx, Sha256(), nullptr) == 1 && EVP_DigestUpdate(ctx, Tag, sizeof Tag - 1) == 1 &&
              EVP_DigestUpdate(ctx, size, sizeof size) == 1 && EVP_DigestUpdate(ctx, pieces, count * sizeof(Digest)) == 1;
    Digest digest{};
    unsigned int length = 0;
    // Failures are collected in ok, so that the context is freed on a single path before the
    // throw.
    ok = ok && EVP_DigestFinal_ex(ctx, digest.data(), &length) == 1 && length == digest.size();
    EVP_MD_CTX_free(ctx);
    if (!ok) throw std::runtime_error("Cannot finish the content digest.");
    return digest;
}

ContentHasher::Digest ContentHasher::DigestRange(const File& file, std::uint64_t file_size, std::uint64_t offset, std::uint64_t length, bool toEnd,
                                                const std::atomic<bool>* stop, std::atomic<std::uint64_t>* bytesRead) {
    holding_ = false;
    auto* ctx = context_->ctx;
    if (EVP_DigestInit_ex(ctx, Sha256(), nullptr) != 1) throw std::runtime_error("Cannot set up the content digest.");
    if (length >= SequentialHint) ::posix_fadvise(file.fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
    // A file that changed length since its size was read is not the file that was counted.
    // With toEnd each read asks for one byte more than is left, so the one that reaches the
    // end also shows that nothing follows.
    std::uint64_t done = 0;
    // A piece from the middle has more file behind it, so only the last range has to prove that
    // the end was reached.
    bool atEnd = !toEnd;
    while (done < length || !atEnd) {
        // Checked before each read, so a stop takes effect after one buffer at most. Relaxed order
        // is enough because the flag guards no other data.
        if (stop && stop->load(std::memory_order_relaxed)) throw std::runtime_error("The scan was stopped.");
        const std::uint64_t remaining = length - done;
        // With 10 bytes left at the end, 11 are requested: getting 10 confirms the end, getting 11
        // shows that the file grew.
        const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(buffer_.size(), remaining + (toEnd ? 1 : 0)));
        ssize_t n = ::pread(file.fd_, buffer_.data(), want, static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR) continue;
            const int err = errno;
            Platform::Storage::ThrowForErrno(err, "Cannot read", file.Path());
        }
        if (n == 0) {
            atEnd = true;
            break;
        }
        if (static_cast<std::uint64_t>(n) > remaining)
            throw std::runtime_error("The file changed while it was read (more than " + std::to_string(offset + length) +
                                     " bytes).");
        EVP_DigestUpdate(ctx, buffer_.data(), static_cast<std::size_t>(n));
        done += static_cast<std::uint64_t>(n);
        if (bytesRead) bytesRead->fetch_add(static_cast<std::uint64_t>(n), std::memory_order_relaxed);
        // If exactly one full buffer is left, there is no room for the extra byte and the read is
        // not short. The loop then runs once more, asks for 1 byte and takes the 0 it gets as the
        // end.
        if (done == length && static_cast<std::size_t>(n) < want) atEnd = true;
    }
    // Reached with fewer bytes when the file ended early, so a file that shrank yields an error
    // and not a digest of its remainder.
    if (done != length)
        throw std::runtime_error("The file changed while it was read (" + std::to_string(offset + done) + " of " +
                                 std::to_string(file_size) + " bytes).");
    Digest digest{};
    unsigned int digestLength = 0;
    if (EVP_DigestFinal_ex(ctx, digest.data(), &digestLength) != 1 || digestLength != digest.size())
        throw std::runtime_error("Cannot finish the content digest.");
    return digest;
}

} // namespace Velmora::Services
