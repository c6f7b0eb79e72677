#pragma once
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Velmora::Services {

// Reads files for the content keys, on whichever thread owns it (one per worker): the
// sampled fingerprint as the cheap first test and the SHA-256 digest of the whole content.
// The read buffer and the digest context are made once and reused for every file.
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
        int fd_;
        std::string path_;
        Stamp when_;
    };

    ContentHasher();
    ~ContentHasher();
    ContentHasher(const ContentHasher&) = delete;
    ContentHasher& operator=(const ContentHasher&) = delete;

    // Opens for reading without following a final link or waiting on a pipe; anything but
    // a regular file is refused. Throws the storage exception of the failure.
    static File Open(const std::string& path);

    // The value of Utility::ComputeSampledHash: XXH32 of bytes 2048-6143 and of the last
    // 2048 bytes, combined with file_size. The file must hold 2048 bytes or more.
    std::uint64_t Fingerprint(const File& file, std::uint64_t file_size);

    // SHA-256 of every byte. Fails for an empty file (it has no key, as its samples cannot
    // be read), when the file does not hold file_size bytes (it changed since it was
    // counted) and when stop is set while reading.
    Digest WholeDigest(const File& file, std::uint64_t file_size, const std::atomic<bool>* stop = nullptr);

    // Whether files of this size are keyed by their digest alone: below 2048 bytes the
    // samples do not exist.
    static bool DigestOnly(std::uint64_t file_size) { return file_size < 2048; }

private:
    struct Context;
    std::unique_ptr<Context> context_;
    std::vector<std::uint8_t> buffer_;
};

} // namespace Velmora::Services
