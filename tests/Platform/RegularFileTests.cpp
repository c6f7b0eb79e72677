#include "Platform/Storage/ByteOrderMark.h"
#include "Platform/Storage/FileReplacement.h"
#include "Platform/Storage/RegularFile.h"
#include "Platform/Storage/StorageErrors.h"
#include "Support/TestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Velmora::Platform::Storage;
using Velmora::Tests::ReadFile;
using Velmora::Tests::TempDir;
namespace fs = std::filesystem;

// What is not a regular file is refused at once: a pipe without a writer would otherwise
// block the opener for good.
TEST(RegularFile, PipesFoldersAndDevicesAreRefusedWithoutBlocking) {
    TempDir dir;
    const std::string fifo = (dir.Path() / "pipe.bin").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& path : {fifo, dir.Str(), std::string("/dev/null")}) {
        EXPECT_THROW(::close(RegularFile::Open(path, O_RDONLY)), StorageException) << path;
        EXPECT_THROW(RegularFile::ReadAll(path), StorageException) << path;
    }
    // Creating a file where a pipe sits does not wait for a reader either.
    EXPECT_THROW(RegularFile::CreateIfMissing(fifo), StorageException);
    auto file = dir.Write("plain.txt", "text");
    int fd = RegularFile::Open(file.string(), O_RDONLY);
    EXPECT_EQ(::fcntl(fd, F_GETFL) & O_NONBLOCK, 0); // reads block as usual again
    ::close(fd);
    EXPECT_EQ(RegularFile::ReadAll(file.string()), "text");
    EXPECT_THROW(RegularFile::ReadAll(file.string(), 3), StorageException);
}

TEST(FileReplacement, ReplacesThroughALinkKeepingModeAndLeavesNothingBeside) {
    TempDir dir;
    auto target = dir.Write("real.json", "old");
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    fs::create_symlink(target, dir.Path() / "link.json");
    FileReplacement::ReplaceContent((dir.Path() / "link.json").string(), "new");
    EXPECT_TRUE(fs::is_symlink(dir.Path() / "link.json"));
    EXPECT_EQ(ReadFile(target), "new");
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // A writer that fails leaves the old content and no temporary file.
    EXPECT_THROW(FileReplacement::Replace(target.string(), [](int) { throw std::runtime_error("disk full"); }),
                 std::runtime_error);
    EXPECT_EQ(ReadFile(target), "new");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 2);
    EXPECT_THROW(FileReplacement::ReplaceContent(dir.Str(), "x"), StorageException);
}

TEST(ByteOrderMark, SelectsTheEncodingAndKeepsOtherBytesAsTheyAre) {
    using namespace std::string_literals;
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"plain \xFF\xFE name", "plain \xFF\xFE name"},        // no mark: bytes unchanged, invalid ones too
        {"\xEF\xBB\xBF" "a\xFF", "a\xFF"},                     // UTF-8 mark dropped
        {"\xFF\xFE" "a\0\xE9\0"s, "a\xC3\xA9"},                // UTF-16 LE
        {"\xFE\xFF" "\0a\xD8\x3D\xDE\x00"s, "a\xF0\x9F\x98\x80"}, // UTF-16 BE with a surrogate pair
        {"\xFF\xFE" "\x00\xD8" "a\0"s, "\xEF\xBF\xBD" "a"},    // a lone surrogate
        {"\xFF\xFE" "a\0b"s, "a\xEF\xBF\xBD"},                 // an odd trailing byte
        {"\xFF\xFE\0\0" "a\0\0\0"s, "a"},                      // UTF-32 LE, not UTF-16
        {"\0\0\xFE\xFF" "\0\x11\0\0"s, "\xEF\xBF\xBD"},        // UTF-32 BE beyond U+10FFFF
    };
    for (const auto& [bytes, text] : cases) EXPECT_EQ(ByteOrderMark::Decode(bytes), text) << bytes;
}
