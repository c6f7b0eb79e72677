#include "Platform/Storage/FileIO.h"

#include "Platform/Async/Awaitables.h"
#include "Platform/Storage/StorageErrors.h"
#include "Platform/Storage/StorageFile.h"
#include "Platform/Storage/StorageInternal.h"

#include <QString>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace Velmora::Platform::Storage {

namespace {

std::vector<std::uint8_t> ReadAll(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) ThrowForErrno(errno, "Cannot open", path);
    std::vector<std::uint8_t> bytes;
    std::uint8_t buffer[1 << 16];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            int err = errno;
            ::close(fd);
            ThrowForErrno(err, "Cannot read", path);
        }
        if (n == 0) break;
        bytes.insert(bytes.end(), buffer, buffer + n);
    }
    ::close(fd);
    return bytes;
}

// Writes a temporary file beside the real target, then renames it over the target, so the
// old content stays whole until the new one is complete. A link keeps pointing at the file.
void ReplaceContent(const std::string& path, const std::uint8_t* data, std::size_t size) {
    std::string target = path;
    char resolved[PATH_MAX];
    if (::realpath(path.c_str(), resolved)) target = resolved;
    mode_t mode = 0644;
    struct stat st {};
    if (::stat(target.c_str(), &st) == 0) mode = st.st_mode & 07777;
    auto parent = std::filesystem::path(target).parent_path().string();
    std::string tmpl = Internal::Join(parent, ".velmora-XXXXXX.tmp");
    int fd = ::mkostemps(tmpl.data(), 4, O_CLOEXEC);
    if (fd < 0) ThrowForErrno(errno, "Cannot write", path);
    auto fail = [&](int err) {
        ::close(fd);
        ::unlink(tmpl.c_str());
        ThrowForErrno(err, "Cannot write", path);
    };
    std::size_t done = 0;
    while (done < size) {
        ssize_t n = ::write(fd, data + done, size - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            fail(errno);
        }
        done += static_cast<std::size_t>(n);
    }
    if (::fchmod(fd, mode) != 0 || ::fsync(fd) != 0) fail(errno);
    if (::close(fd) != 0) {
        int err = errno;
        ::unlink(tmpl.c_str());
        ThrowForErrno(err, "Cannot write", path);
    }
    if (::rename(tmpl.c_str(), target.c_str()) != 0) {
        int err = errno;
        ::unlink(tmpl.c_str());
        ThrowForErrno(err, "Cannot write", path);
    }
}

std::string DecodeText(const std::vector<std::uint8_t>& bytes) {
    auto n = bytes.size();
    if (n >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) {
        return std::string(bytes.begin() + 3, bytes.end());
    }
    if (n >= 2 && ((bytes[0] == 0xFF && bytes[1] == 0xFE) || (bytes[0] == 0xFE && bytes[1] == 0xFF))) {
        bool little = bytes[0] == 0xFF;
        std::u16string units;
        for (std::size_t i = 2; i + 1 < n; i += 2) {
            units.push_back(little ? static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8))
                                   : static_cast<char16_t>((bytes[i] << 8) | bytes[i + 1]));
        }
        return QString::fromUtf16(units.data(), static_cast<qsizetype>(units.size())).toStdString();
    }
    return std::string(bytes.begin(), bytes.end());
}

} // namespace

Task<std::string> FileIO::ReadTextAsync(std::shared_ptr<StorageFile> file) {
    if (!file) throw std::invalid_argument("No file was given to read.");
    std::string path = file->Path();
    // A named awaiter: a temporary lambda inside co_await is destroyed twice by GCC 12.
    auto work = RunOnWorker([path] { return ReadAll(path); });
    auto bytes = co_await work;
    co_return DecodeText(bytes);
}

Task<void> FileIO::WriteTextAsync(std::shared_ptr<StorageFile> file, std::string text) {
    if (!file) throw std::invalid_argument("No file was given to write.");
    std::string path = file->Path();
    // A named awaiter: a temporary lambda inside co_await is destroyed twice by GCC 12.
    auto work = RunOnWorker([path, text = std::move(text)] {
        ReplaceContent(path, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    });
    co_await work;
}

Task<std::vector<std::uint8_t>> FileIO::ReadBufferAsync(std::shared_ptr<StorageFile> file) {
    if (!file) throw std::invalid_argument("No file was given to read.");
    std::string path = file->Path();
    // A named awaiter: a temporary lambda inside co_await is destroyed twice by GCC 12.
    auto work = RunOnWorker([path] { return ReadAll(path); });
    co_return co_await work;
}

Task<void> FileIO::WriteBytesAsync(std::shared_ptr<StorageFile> file, std::vector<std::uint8_t> bytes) {
    if (!file) throw std::invalid_argument("No file was given to write.");
    std::string path = file->Path();
    // A named awaiter: a temporary lambda inside co_await is destroyed twice by GCC 12.
    auto work = RunOnWorker([path, bytes = std::move(bytes)] { ReplaceContent(path, bytes.data(), bytes.size()); });
    co_await work;
}

} // namespace Velmora::Platform::Storage
