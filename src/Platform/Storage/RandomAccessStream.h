#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Velmora::Platform::Storage {

enum class SeekOrigin { Begin, End };

// A seekable byte stream over an open file. Closed by Close() or when destroyed.
class RandomAccessStream {
public:
    RandomAccessStream(int fd, std::string path, bool writable);
    ~RandomAccessStream();
    RandomAccessStream(const RandomAccessStream&) = delete;
    RandomAccessStream& operator=(const RandomAccessStream&) = delete;

    // The current length of the file.
    std::uint64_t Size() const;
    // Sets the length (0 before rewriting a file); the position is kept.
    void SetSize(std::uint64_t size);
    std::uint64_t Position() const { return position_; }
    // Moves to offset from the start or from the end; a position before the start fails
    // with std::out_of_range and leaves the position unchanged. A position past the end is
    // allowed: reads there return nothing.
    void Seek(std::int64_t offset, SeekOrigin origin = SeekOrigin::Begin);
    // Reads up to count bytes at the position; fewer near the end, none at the end.
    std::size_t Read(std::uint8_t* buffer, std::size_t count);
    std::vector<std::uint8_t> Read(std::size_t count);
    // Writes every byte at the position.
    void Write(const std::uint8_t* data, std::size_t count);
    void Write(const std::string& data);
    // Pushes written bytes to the medium.
    void Flush();
    void Close();
    bool CanWrite() const { return writable_; }

private:
    void EnsureOpen() const;
    int fd_;
    std::string path_;
    bool writable_;
    std::uint64_t position_ = 0;
};

} // namespace Velmora::Platform::Storage
