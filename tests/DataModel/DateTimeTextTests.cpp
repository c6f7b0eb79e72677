/*
 * Pins down two text forms of a date: the database form, which must read back to the same value,
 * and the display form, which is only written. Values are built from calendar parts, a count of
 * 100-nanosecond ticks and an offset in minutes. Parsing reports bad text by throwing
 * std::invalid_argument.
 */
#include "Platform/DateTimeText.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

using Velmora::Platform::DateTimeOffset;
using Velmora::Platform::DateTimeText;

namespace {

struct TextCase {
    DateTimeOffset value;
    const char* text;
};

TEST(DateTimeTextTests, DatabaseFormRoundTrips) {
    // Trailing zeros of the fraction are dropped and leading ones stay: 5'000'000 ticks give .5, 1
    // tick gives .0000001, and a whole second has no point at all. The offset has one sign for
    // hours and minutes together, so -330 becomes -05:30 and -30 keeps its minus as -00:30.
    const TextCase cases[] = {
        {DateTimeOffset::FromParts(2024, 3, 5, 14, 7, 9, 5'000'000, 60), "2024-03-05 14:07:09.5+01:00"},
        {DateTimeOffset::MinValue(), "0001-01-01 00:00:00+00:00"},
        {DateTimeOffset::FromParts(2023, 12, 31, 23, 59, 59, 1'234'567, -330), "2023-12-31 23:59:59.1234567-05:30"},
        {DateTimeOffset::FromParts(2000, 2, 29, 0, 0, 0, 1, 0), "2000-02-29 00:00:00.0000001+00:00"},
        {DateTimeOffset::FromParts(1999, 7, 1, 8, 30, 0, 1'200'000, -30), "1999-07-01 08:30:00.12-00:30"},
        {DateTimeOffset::FromParts(9999, 12, 31, 23, 59, 59, 9'999'999, 14 * 60), "9999-12-31 23:59:59.9999999+14:00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(DateTimeText::ToDatabaseText(c.value), c.text);
        auto parsed = DateTimeText::ParseDatabaseText(c.text);
        EXPECT_TRUE(parsed.EqualsExact(c.value));
    }
}

TEST(DateTimeTextTests, ParseAcceptsIsoSeparatorAndZulu) {
    auto expected = DateTimeOffset::FromParts(2024, 3, 5, 14, 7, 9, 0, 0);
    EXPECT_TRUE(DateTimeText::ParseDatabaseText("2024-03-05T14:07:09Z").EqualsExact(expected));
    EXPECT_TRUE(DateTimeText::ParseDatabaseText("2024-03-05 14:07:09.000+00:00").EqualsExact(expected));
}

TEST(DateTimeTextTests, ParseRejectsMalformedText) {
    // Some limits sit just past what the round trip accepts: eight fraction digits against seven,
    // +15:00 against +14:00.
    const char* bad[] = {
        "",
        "2024-03-05",
        "2024-03-05 14:07:09",          // no offset
        "2024-13-05 14:07:09+00:00",    // month
        "2023-02-29 14:07:09+00:00",    // not a leap year
        "2024-03-05 24:00:00+00:00",    // hour
        "2024-03-05 14:07:09.+00:00",   // point without digits
        "2024-03-05 14:07:09.12345678+00:00",
        "2024-03-05 14:07:09+15:00",
        "2024-03-05 14:07:09+01:00 ",
        "0000-01-01 00:00:00+00:00",
        "24-03-05 14:07:09+00:00",
    };
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        EXPECT_THROW(DateTimeText::ParseDatabaseText(text), std::invalid_argument);
    }
}

TEST(DateTimeTextTests, DisplayTextUsesTwelveHourClockAndEnglishMonths) {
    // The clock time is shown as held, with no shift by the offset, and seconds are cut rather
    // than rounded: 12:00:59 stays 12:00 PM. Hour 0 reads 12 AM and hour 12 reads 12 PM.
    const TextCase cases[] = {
        {DateTimeOffset::FromParts(2024, 3, 5, 14, 7, 9, 5'000'000, 60), "March 05, 2024 - 02:07 PM"},
        {DateTimeOffset::FromParts(2024, 12, 25, 0, 5, 0, 0, -300), "December 25, 2024 - 12:05 AM"},
        {DateTimeOffset::FromParts(2021, 9, 1, 12, 0, 59, 0, 0), "September 01, 2021 - 12:00 PM"},
        {DateTimeOffset::FromParts(2021, 1, 31, 11, 59, 0, 0, 0), "January 31, 2021 - 11:59 AM"},
        {DateTimeOffset::MinValue(), "January 01, 0001 - 12:00 AM"},
    };
    for (const auto& c : cases) EXPECT_EQ(DateTimeText::ToDisplayText(c.value), c.text);
}

} // namespace
