/*
 * Checks the shared helpers for cached texts, version values, resource lookup and the file
 * fingerprint. The fingerprint tests write files of computed bytes to a temporary folder, open
 * them through StorageFile and await GetHash. The result is compared with ContentHasher and with a
 * value worked out here from two samples, so the three must change together.
 */
#include "Platform/Resources.h"
#include "Platform/Storage/StorageFile.h"
#include "Services/ContentHasher.h"
#include "Shared/Mivhash.h"
#include "Shared/Utility.h"
#include "Support/LogCapture.h"
#include "Support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

namespace Velmora::Tests {
namespace {

using Shared::Utility;

TEST(UtilityTest, CachedTextsAreTheResourceTextsAndTheSameObjectEveryRead) {
    struct Case {
        const std::string& (*read)();
        const char* key;
    };
    const Case cases[] = {{&Utility::warningText, "WarningText"}, {&Utility::okText, "OkText"},
                          {&Utility::cancelText, "CancelText"},   {&Utility::yesText, "YesText"},
                          {&Utility::noticeText, "NoticeText"},   {&Utility::successText, "SuccessText"},
                          {&Utility::heyThereText, "HeyText"},    {&Utility::sureText, "SureText"}};
    for (const auto& c : cases) {
        const auto& first = c.read();
        EXPECT_EQ(first, Platform::Resources::GetString(c.key)) << c.key;
        EXPECT_FALSE(first.empty()) << c.key;
        // Comparing addresses shows that a read returns the stored object; equal text alone would
        // also pass for a fresh copy.
        EXPECT_EQ(&first, &c.read()) << c.key;
    }
}

TEST(UtilityTest, FirstReadsFromSeveralThreadsSeeOneText) {
    std::vector<const std::string*> seen(8);
    std::vector<std::thread> threads;
    // Each thread writes only its own element of a vector sized beforehand, so the writes need no
    // lock; the joins come before the elements are read.
    for (std::size_t i = 0; i < seen.size(); ++i) threads.emplace_back([&, i] { seen[i] = &Utility::sureText(); });
    for (auto& t : threads) t.join();
    for (const auto* p : seen) EXPECT_EQ(p, seen[0]);
}

TEST(UtilityTest, VersionValuesComeFromThePackageVersion) {
    EXPECT_EQ(Utility::VersionString(), "1.0.0.0");
    EXPECT_EQ(Utility::VersionStringAsWhole(), "1000");
    EXPECT_EQ(Utility::MajorVersion(), 1);
    EXPECT_EQ(Utility::RevisionVersion(), Utility::PackageVersion().Revision);
}

TEST(UtilityTest, GetResourceStringLooksUpAnyKey) {
    EXPECT_EQ(Utility::GetResourceString("DontRemindText"), Platform::Resources::GetString("DontRemindText"));
    EXPECT_EQ(Utility::GetResourceString("NoSuchKey"), "");
}

} // namespace
} // namespace Velmora::Tests

namespace Velmora::Tests {
namespace {

// Bytes that differ at every position, so each sample has its own digest.
std::string Content(std::size_t n, int seed) {
    std::string s(n, '\0');
    // Without i / 251 the pattern would repeat every 256 bytes. With seed 1 the first bytes are 17
    // and 48.
    for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 31 + static_cast<std::size_t>(seed) * 17 + i / 251) % 256);
    return s;
}

std::uint32_t Xxh32(const std::string& bytes) {
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    return Shared::Mivhash::CalculateHash({data, bytes.size()}, static_cast<std::int32_t>(bytes.size()), 0);
}

// Utility's fingerprint is the engine's, over the same two samples: up to 4096 bytes from
// byte 2048 and the last 2048 bytes, combined with the size.
TEST(UtilityHashTest, TheFingerprintIsTheEnginesOverTheTwoSamples) {
    TestDispatcher();
    TempDir dir;
    // At 2048 the first sample is empty and the second is the whole file. At 3000 the first is the
    // 952 bytes from 2048 and overlaps the second, which starts at 952. At 10000 they are apart:
    // 2048 to 6143 and 7952 to 9999.
    for (std::size_t size : {std::size_t{2048}, std::size_t{3000}, std::size_t{6144}, std::size_t{10000}, std::size_t{1 << 20}}) {
        const auto content = Content(size, 1);
        const auto path = dir.Write("f" + std::to_string(size), content).string();
        const auto sampleA = content.substr(2048, 4096);
        const auto sampleB = content.substr(size - 2048);
        // The doubled digest wraps at 32 bits before it is widened; the size and the second digest
        // are then added in 64 bits, so their carry is kept.
        const std::uint64_t expected = static_cast<std::uint32_t>(2U * Xxh32(sampleA)) + std::uint64_t{size} + Xxh32(sampleB);

        const auto hash = Await(Shared::Utility::GetHash(Await(Platform::Storage::StorageFile::GetFileFromPathAsync(path)), size));
        Services::ContentHasher hasher;
        EXPECT_EQ(hash, hasher.Fingerprint(Services::ContentHasher::Open(path), size)) << size;
        EXPECT_EQ(hash, expected) << size;
    }
}

TEST(UtilityHashTest, ReadsOnlyTheSamplesAndGivesZeroWhenItCannot) {
    TestDispatcher();
    TempDir dir;
    const auto hashOf = [&](const std::string& name, const std::string& content) {
        const auto path = dir.Write(name, content).string();
        return Await(Shared::Utility::GetHash(Await(Platform::Storage::StorageFile::GetFileFromPathAsync(path)), content.size()));
    };
    auto original = Content(10000, 2);
    auto outsideTheSamples = original;
    // Byte 100 lies before the first sample, which starts at 2048, so the fingerprint must not
    // change. Byte 5000 below lies inside it.
    outsideTheSamples[100] ^= 1;
    auto insideSampleA = original;
    insideSampleA[5000] ^= 1;
    const auto hash = hashOf("original", original);
    EXPECT_EQ(hashOf("outside", outsideTheSamples), hash);
    EXPECT_NE(hashOf("inside", insideSampleA), hash);

    // Capture starts after the successful hashes, so the counts below cover only the failing
    // calls.
    LogCapture log;
    // At 2047 bytes the file is one byte too short for the 2048-byte tail sample.
    const auto shortPath = dir.Write("short", Content(2047, 3)).string();
    EXPECT_EQ(Await(Shared::Utility::GetHash(Await(Platform::Storage::StorageFile::GetFileFromPathAsync(shortPath)), 2047)), 0u);
    // The same call again shows that a failure is logged each time rather than once per file.
    EXPECT_EQ(Await(Shared::Utility::GetHash(Await(Platform::Storage::StorageFile::GetFileFromPathAsync(shortPath)), 2047)), 0u);
    const auto lines = log.Lines();
    ASSERT_EQ(log.Errors().size(), 2u);
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [&](const std::string& l) { return l.find("Checking Hash For File: " + shortPath + " having size :2047") != std::string::npos; }),
              2);
}

} // namespace
} // namespace Velmora::Tests
