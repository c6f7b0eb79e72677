/*
 * Checks the log by what it leaves on disk: a test configures it, writes a few events, shuts it
 * down and only then reads the file or its size. The log is shared by the whole process, so each
 * test that configures it also shuts it down, and works in a directory of its own. Escaping of
 * names is tested apart, as a plain text-to-text function that needs no file.
 */
#include "Platform/Log.h"
#include "Shared/Utility.h"
#include "Support/TestSupport.h"

#include <gtest/gtest.h>

#include <ctime>
#include <fcntl.h>
#include <regex>
#include <sys/file.h>
#include <unistd.h>

using namespace Velmora;
using Velmora::Tests::ReadFile;
using Velmora::Tests::ReadLines;
using Velmora::Tests::ScopedDataDir;
using Velmora::Tests::TempDir;

// Gives today's local date as dd-MM-yyyy: ten characters, so the 16-byte buffer also holds the
// terminator.
std::string LocalDate() {
    std::time_t now = std::time(nullptr);
    std::tm local {};
    localtime_r(&now, &local);
    char text[16];
    std::strftime(text, sizeof text, "%d-%m-%Y", &local);
    return text;
}

TEST(LogTest, WritesTheLineFormatWithCrlfAndAppendsAcrossRuns) {
    ScopedDataDir data;
    // Taken before the writes and again after them, since midnight may pass in between; a stamp
    // with either date is accepted.
    const std::string dayBefore = LocalDate();
    Shared::Utility::ConfigureLogger();
    Platform::Log::Warning("skipped a file");
    Platform::Log::Error("two\nlines");
    Platform::Log::Information("braces {0} and % stay");
    Platform::Log::Shutdown();
    Shared::Utility::ConfigureLogger(); // a second run
    Platform::Log::Shutdown();
    const std::string dayAfter = LocalDate();

    const auto text = ReadFile(data.Dir().Path() / "JQLog.txt");
    ASSERT_GE(text.size(), 3u);
    EXPECT_NE(text.substr(0, 3), "\xEF\xBB\xBF"); // no byte-order mark
    const std::regex line(R"(\d\d-\d\d-\d{4} \d\d:\d\d:\d\d \[(Information|Warning|Error)\] .*)");
    auto lines = ReadLines(data.Dir().Path() / "JQLog.txt");
    // The first run gives five lines (the start line, the warning, two for the error, the braces)
    // and the second run adds its start line.
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_TRUE(std::regex_match(lines[0], line));
    // Day first, then month: the stamp is today's local date as dd-MM-yyyy.
    EXPECT_TRUE(lines[0].substr(0, 10) == dayBefore || lines[0].substr(0, 10) == dayAfter) << lines[0];
    // The stamp is 10 characters of date, a space, 8 of time and a space, so the level begins at
    // position 20.
    EXPECT_EQ(lines[0].substr(20), "[Information] ***Logging Started***");
    EXPECT_EQ(lines[1].substr(20), "[Warning] skipped a file");
    EXPECT_EQ(lines[2].substr(20), "[Error] two");
    EXPECT_EQ(lines[3], "lines"); // the rest of a multi-line text, without a stamp
    EXPECT_EQ(lines[4].substr(20), "[Information] braces {0} and % stay");
    EXPECT_EQ(lines[5].substr(20), "[Information] ***Logging Started***");
    EXPECT_NE(text.find("skipped a file\r\n"), std::string::npos);
}

// A file name placed in a message cannot start a line of its own or carry bytes that are
// not UTF-8 into the log.
TEST(LogTest, EscapedNamesKeepOneEventOnOneLine) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"/home/u/plain é €.txt", "/home/u/plain é €.txt"},
        {"/a\n01-01-2027 00:00:00 [Error] forged", "/a\\n01-01-2027 00:00:00 [Error] forged"},
        {"/a\r\t\x01\x7f\\b", "/a\\r\\t\\x01\\x7F\\\\b"},
        {"/a\xFF\xFE.txt", "/a\\xFF\\xFE.txt"},
        {"/a\xC2\x85\xE2\x80\xA8\xE2\x80\xA9", "/a\\u0085\\u2028\\u2029"},
        {"/a\xE2\x82", "/a\\xE2\\x82"},
    };
    for (const auto& [name, escaped] : cases) EXPECT_EQ(Platform::Log::Escaped(name), escaped) << name;
}

TEST(LogTest, StopsWritingOnceTheFileReachesItsLimit) {
    TempDir dir;
    auto path = dir.Path() / "log.txt";
    // The first line takes 67 bytes (20 of stamp, 14 of level, 31 of text, 2 of line end), so the
    // second still starts below 100. It brings the file to 153, and the third is dropped.
    Platform::Log::Configure(path.string(), 100);
    Platform::Log::Information("first line of about forty chars"); // under the limit
    Platform::Log::Information("second line crosses the limit and is written whole");
    Platform::Log::Information("dropped");
    Platform::Log::Shutdown();
    auto lines = ReadLines(path);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[1].find("written whole"), std::string::npos);
}

TEST(LogTest, AFileAlreadyAtOneGibibyteGetsNoLineAtAll) {
    ScopedDataDir data;
    auto path = data.Dir().Path() / "JQLog.txt";
    {
        int fd = ::open(path.c_str(), O_CREAT | O_WRONLY, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, 1073741824), 0); // sparse: costs no disk space
        ::close(fd);
    }
    Shared::Utility::ConfigureLogger();
    Platform::Log::Information("App started");
    Platform::Log::Shutdown();
    // An unchanged size means that the start line was held back too, not just the event.
    EXPECT_EQ(std::filesystem::file_size(path), 1073741824u);
}

TEST(LogTest, AFileHeldByAnotherWriterLeavesTheLogDiscarding) {
    TempDir dir;
    auto path = dir.Path() / "log.txt";
    int fd = ::open(path.c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    // A flock lock belongs to the open file description, so it conflicts with a lock asked for
    // through another open of the same path, even in one process. It is held until the log has
    // shut down.
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    Platform::Log::Configure(path.string(), 1u << 30);
    EXPECT_NO_THROW(Platform::Log::Information("goes nowhere"));
    Platform::Log::Shutdown();
    ::close(fd);
    EXPECT_EQ(std::filesystem::file_size(path), 0u);
}
