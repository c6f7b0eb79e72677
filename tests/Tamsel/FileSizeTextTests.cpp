/*
 * Checks the text for a file size: which unit is chosen, how the number is rounded and which
 * decimal separator is used. Kilobytes are expected as whole numbers, megabytes and gigabytes with
 * up to two decimals.
 */
#include "Platform/Culture.h"
#include "Tamsel/FileService.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace Velmora::Tests {
namespace {

using Tamsel::FileService;

class FileSizeTextTest : public ::testing::Test {
protected:
    // The culture is shared by the whole process, so it is set again after each test to keep
    // "de-DE" from reaching the next one.
    void TearDown() override { Platform::Culture::SetCurrentForTests(""); }
};

TEST_F(FileSizeTextTest, UnitsRangesAndTiesToEven) {
    Platform::Culture::SetCurrentForTests("en-US");
    struct Case {
        float bytes;
        const char* text;
    };
    // The tie cases use fractions that a float holds exactly, such as 1.125, so they are real
    // ties. 1048575 shows that the unit is chosen before rounding: 1023.999 KB becomes "1024 KB",
    // not "1 MB".
    const Case cases[] = {
        {0, "0 B"},
        {1023, "1023 B"},
        {1024, "1 KB"},
        {1536, "2 KB"},       // 1.5 -> 2
        {2560, "2 KB"},       // 2.5 -> 2 (ties to even)
        {1048575.0f, "1024 KB"}, // still the kilobyte range
        {1048576.0f, "1 MB"},
        {1572864.0f, "1.5 MB"},
        {1048576.0f * 1.125f, "1.12 MB"}, // 1.125 -> 1.12 (ties to even at two decimals)
        {1073741823.0f, "1 GB"},             // rounds up to 2^30 in single precision
        {1073741824.0f, "1 GB"},
        {1073741824.0f * 2.25f, "2.25 GB"},
        {1099511627776.0f * 3, "3072 GB"}, // no larger unit
        {12.5f, "12.5 B"},
    };
    for (const auto& c : cases) EXPECT_EQ(FileService::GetFileSizeInFormatForJQApp(c.bytes), c.text) << c.bytes;
}

TEST_F(FileSizeTextTest, UsesTheCulturesDecimalSeparator) {
    Platform::Culture::SetCurrentForTests("de-DE");
    EXPECT_EQ(FileService::GetFileSizeInFormatForJQApp(1572864), "1,5 MB");
    EXPECT_EQ(FileService::GetFileSizeInFormatForJQApp(1024), "1 KB");
    // 1.234 MB is no tie and rounds down to two decimals.
    EXPECT_EQ(FileService::GetFileSizeInFormatForJQApp(1048576.0f * 1234.0f / 1000.0f), "1,23 MB");
}

TEST_F(FileSizeTextTest, NotANumberFallsToBytes) {
    Platform::Culture::SetCurrentForTests("en-US");
    // Ordered comparisons with NaN are false, so it belongs to no unit range.
    EXPECT_EQ(FileService::GetFileSizeInFormatForJQApp(std::numeric_limits<float>::quiet_NaN()), "NaN B");
}

} // namespace
} // namespace Velmora::Tests
