#pragma once
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Velmora::Services {

// Reads files for the content keys, on whichever thread owns it (one per worker): the
// sampled fingerprint as the cheap first test and the SHA-256 digest of the whole content.
// A file larger than one piece is digested piece by piece (each piece can be read on its
// own thread) and its digest is the SHA-256 of its size and its pieces' digests, so a large
// pair is not bound to the speed of one thread. The read buffer and the digest context are
// made once and reused for every file.
class ContentHasher {
public:
    using Digest = std::array<std::uint8_t, 32>;

    // What the file looked like when it was opened; a later status that differs from it
    // means the bytes read may no longer be the file's.
    struct Stamp {
        std::uint64_t Size = 0;
        std::int64_t Modified = 0;
        std::int64_t Changed = 0;
        bool operator==(const Stamp&) const = default;
    };

    // An open file, closed when it goes away.
    class File {
    public:
        File(const File&) = delete;
        File& operator=(const File&) = delete;
        File(File&& other) noexcept;
        ~File();
        const Stamp& When() const { return when_; }

    private:
        friend class ContentHasher;
        File(int fd, std::string path, Stamp when);
        File(int fd, const std::string& folder, std::string_view name);
        // The full path, for messages: made only when one is needed.
        std::string Path() const;
        int fd_;
        std::string path_;
        const std::string* folder_ = nullptr; // with name_, when opened within its folder
        std::string_view name_;
        Stamp when_;
    };

    ContentHasher();
    ~ContentHasher();
    ContentHasher(const ContentHasher&) = delete;
    ContentHasher& operator=(const ContentHasher&) = delete;

    // Opens for reading without following a final link or waiting on a pipe; anything but
    // a regular file is refused. Throws the storage exception of the failure.
    static File Open(const std::string& path);
    // The same, for the file of this name in the open folder folderFd (any descriptor of a
    // folder, O_PATH included) at the path folder: no walk of the whole path. folder and name
    // must outlive the file (they name it in messages).
    static File OpenAt(int folderFd, const std::string& folder, std::string_view name);

    // Tells the system the two samples will be read soon, so reads of several files can be
    // under way at once (on a cold drive this is most of the fingerprints' time).
    static void AskForSamples(const File& file);

    // The value of Utility::ComputeSampledHash: XXH32 of bytes 2048-6143 and of the last
    // 2048 bytes, combined with file_size. The file must hold 2048 bytes or more.
    std::uint64_t Fingerprint(const File& file, std::uint64_t file_size);
    // The same value when both samples are in the page cache already, without waiting for
    // the drive; none when they are not (or the file is too short), and Fingerprint is to
    // read them.
    std::optional<std::uint64_t> CachedFingerprint(const File& file, std::uint64_t file_size);

    // A file of at most WholeReadBytes (and 2048 or more) is read whole for its fingerprint:
    // the read from the first sample's start reaches its end anyway, so starting at byte 0
    // costs the same pages, and the bytes in hand give its digest too (HeldDigest), without
    // a second open and read, should another file share its fingerprint.
    static constexpr std::uint64_t WholeReadBytes = 14 * 1024;
    static bool ReadWhole(std::uint64_t file_size) { return file_size >= 2048 && file_size <= WholeReadBytes; }
    // Fingerprint and CachedFingerprint of such a file, reading it whole; the bytes are held
    // until the next read of this hasher.
    std::uint64_t FingerprintWhole(const File& file, std::uint64_t file_size);
    std::optional<std::uint64_t> CachedFingerprintWhole(const File& file, std::uint64_t file_size);
    // The digest WholeDigest gives, from the bytes the last whole read held: none unless they
    // are every byte of a file of file_size bytes as it was opened (nothing after them).
    std::optional<Digest> HeldDigest(std::uint64_t file_size);

    // The digest of every byte: SHA-256 of the content up to one piece, else Combined of
    // the pieces' digests. Fails for an empty file (it has no key, as its samples cannot be
    // read), when the file does not hold file_size bytes (it changed since it was counted)
    // and when stop is set while reading. bytesRead, when given, grows as bytes are read.
    Digest WholeDigest(const File& file, std::uint64_t file_size, const std::atomic<bool>* stop = nullptr,
                       std::atomic<std::uint64_t>* bytesRead = nullptr);

    // Files above this size are digested in pieces of this size.
    static constexpr std::uint64_t PieceBytes = std::uint64_t{16} << 20;
    static std::uint64_t PieceCount(std::uint64_t file_size) {
        return file_size <= PieceBytes ? 1 : (file_size + PieceBytes - 1) / PieceBytes;
    }
    // SHA-256 of one piece of a file larger than one piece; fails as WholeDigest does.
    Digest PieceDigest(const File& file, std::uint64_t file_size, std::uint64_t piece, const std::atomic<bool>* stop = nullptr,
                       std::atomic<std::uint64_t>* bytesRead = nullptr);
    // The digest of a file larger than one piece from its pieces' digests, in order.
    static Digest Combined(std::uint64_t file_size, const Digest* pieces, std::size_t count);

    // Whether files of this size are keyed by their digest alone: below 2048 bytes the
    // samples do not exist.
    static bool DigestOnly(std::uint64_t file_size) { return file_size < 2048; }

private:
    static void Stamped(File& file);
    // SHA-256 of length bytes from offset; with toEnd, a file longer than offset + length
    // fails as changed.
    Digest DigestRange(const File& file, std::uint64_t file_size, std::uint64_t offset, std::uint64_t length, bool toEnd, const std::atomic<bool>* stop,
                       std::atomic<std::uint64_t>* bytesRead);
    // The fingerprint of a file's bytes held whole at the buffer's start.
    static std::uint64_t FingerprintOf(const std::uint8_t* bytes, std::uint64_t length, std::uint64_t file_size);
    struct Context;
    std::unique_ptr<Context> context_;
    std::vector<std::uint8_t> buffer_;
    // What the last whole read held: the bytes at the buffer's start and the file's size then.
    std::size_t held_ = 0;
    std::uint64_t heldSize_ = 0;
    bool holding_ = false;
};

} // namespace Velmora::Services
