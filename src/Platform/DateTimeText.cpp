/*
 * Turns a DateTimeOffset into database or display text and reads the database form back. Both
 * writers split the value with ClockParts and append fields through Digits, moving an output
 * pointer along a stack buffer. The parser walks one position through the text with ReadDigits and
 * Expect, checks the ranges once the whole text has been read, and builds the result from
 * clock-time fields, so the offset is kept and not folded into UTC.
 */
#include "Platform/DateTimeText.h"

#include <array>
#include <chrono>
#include <iterator>
#include <stdexcept>

namespace Velmora::Platform {

namespace {

constexpr const char* MonthNames[] = {"January", "February", "March",     "April",   "May",      "June",
                                      "July",    "August",   "September", "October", "November", "December"};

// Reads exactly `count` decimal digits at `pos`; advances `pos`. False when any is missing.
bool ReadDigits(std::string_view text, std::size_t& pos, int count, int& value) {
    if (pos + static_cast<std::size_t>(count) > text.size()) return false;
    value = 0;
    for (int i = 0; i < count; ++i) {
        char c = text[pos + static_cast<std::size_t>(i)];
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    // Moved only on success, while value may already hold part of a number after a failure.
    pos += static_cast<std::size_t>(count);
    return true;
}

bool Expect(std::string_view text, std::size_t& pos, char c) {
    if (pos >= text.size() || text[pos] != c) return false;
    ++pos;
    return true;
}

// value in decimal with at least width digits (zero-padded); a wider value keeps all of its.
char* Digits(char* out, long long value, int width) {
    // The usual case, a value of at most width digits, is written from its last digits back,
    // two at a time.
    static constexpr long long Limits[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};
    // Two characters for each number from 0 to 99, built at compile time: 7 has '0' and '7' at
    // indexes 14 and 15.
    static constexpr auto Pairs = [] {
        std::array<char, 200> pairs {};
        for (int i = 0; i < 100; ++i) {
            pairs[static_cast<std::size_t>(2 * i)] = static_cast<char>('0' + i / 10);
            pairs[static_cast<std::size_t>(2 * i + 1)] = static_cast<char>('0' + i % 10);
        }
        return pairs;
    }();
    // Limits[width] is the smallest value too wide for the field: with width 4, 2024 is below
    // 10000 and goes this way, while 10000 takes the general path below. Negative values do too.
    if (width > 0 && width < static_cast<int>(std::size(Limits)) && value >= 0 && value < Limits[width]) {
        auto v = static_cast<unsigned>(value);
        int i = width;
        // With width 7 and value 1234567 this writes 67, 45 and 23 into places 5, 3 and 1, which
        // leaves the 1 for place 0.
        for (; i >= 2; i -= 2) {
            const auto pair = static_cast<std::size_t>(2 * (v % 100));
            out[i - 2] = Pairs[pair];
            out[i - 1] = Pairs[pair + 1];
            v /= 100;
        }
        if (i == 1) out[0] = static_cast<char>('0' + v);
        return out + width;
    }
    char tmp[24];
    int n = 0;
    // Negated as unsigned, because the smallest long long has no positive counterpart and negating
    // it signed would overflow.
    unsigned long long v = value < 0 ? 0ULL - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
    do {
        tmp[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v != 0);
    if (value < 0) *out++ = '-';
    for (int i = n; i < width; ++i) *out++ = '0';
    while (n > 0) *out++ = tmp[--n];
    return out;
}

// Never returns, so code after a failed check can rely on the fields having been read.
[[noreturn]] void Invalid(std::string_view text) {
    throw std::invalid_argument("The text '" + std::string(text) + "' is not a valid date-time with offset.");
}

} // namespace

// Written digit by digit: a scan formats two dates per stored row, and snprintf's format
// parsing cost more than the rest of the row.
std::string DateTimeText::ToDatabaseText(const DateTimeOffset& value) {
    char buf[DatabaseTextCapacity];
    return std::string(buf, WriteDatabaseText(value, buf));
}

std::size_t DateTimeText::WriteDatabaseText(const DateTimeOffset& value, char* buf) {
    auto p = value.ClockParts();
    char* o = buf;
    o = Digits(o, p.Year, 4);
    *o++ = '-';
    o = Digits(o, p.Month, 2);
    *o++ = '-';
    o = Digits(o, p.Day, 2);
    *o++ = ' ';
    o = Digits(o, p.Hour, 2);
    *o++ = ':';
    o = Digits(o, p.Minute, 2);
    *o++ = ':';
    o = Digits(o, p.Second, 2);
    if (p.FractionTicks != 0) {
        *o++ = '.';
        char* start = o;
        // Padded to seven digits first, since leading zeros count: 500000 ticks become "0500000",
        // then "05" once the zeros at the end are dropped. A nonzero fraction always leaves a
        // digit to stop at.
        o = Digits(o, p.FractionTicks, 7);
        while (o > start && o[-1] == '0') --o;
    }
    int offset = value.OffsetMinutes;
    *o++ = offset < 0 ? '-' : '+';
    // The sign is written once for the whole offset, so hours and minutes are split from its
    // absolute value: -90 gives "-01:30".
    if (offset < 0) offset = -offset;
    o = Digits(o, offset / 60, 2);
    *o++ = ':';
    o = Digits(o, offset % 60, 2);
    return static_cast<std::size_t>(o - buf);
}

DateTimeOffset DateTimeText::ParseDatabaseText(std::string_view text) {
    std::size_t pos = 0;
    int year, month, day, hour, minute, second;
    if (!ReadDigits(text, pos, 4, year) || !Expect(text, pos, '-') || !ReadDigits(text, pos, 2, month) ||
        !Expect(text, pos, '-') || !ReadDigits(text, pos, 2, day))
        Invalid(text);
    if (pos >= text.size() || (text[pos] != ' ' && text[pos] != 'T')) Invalid(text);
    ++pos;
    if (!ReadDigits(text, pos, 2, hour) || !Expect(text, pos, ':') || !ReadDigits(text, pos, 2, minute) ||
        !Expect(text, pos, ':') || !ReadDigits(text, pos, 2, second))
        Invalid(text);
    std::int64_t fraction = 0;
    if (pos < text.size() && text[pos] == '.') {
        ++pos;
        int digits = 0;
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
            // Ticks hold seven decimal places, so an eighth digit is refused, not rounded away.
            if (++digits > 7) Invalid(text);
            fraction = fraction * 10 + (text[pos] - '0');
            ++pos;
        }
        if (digits == 0) Invalid(text);
        // Scales what was read to ticks: ".05" gives 5 after two digits, and five more steps make
        // it 500000.
        for (; digits < 7; ++digits) fraction *= 10;
    }
    int offsetMinutes = 0;
    if (pos < text.size() && text[pos] == 'Z') {
        ++pos;
    } else {
        if (pos >= text.size() || (text[pos] != '+' && text[pos] != '-')) Invalid(text);
        bool negative = text[pos] == '-';
        ++pos;
        int oh, om;
        if (!ReadDigits(text, pos, 2, oh) || !Expect(text, pos, ':') || !ReadDigits(text, pos, 2, om)) Invalid(text);
        // Offsets reach 14:00 either way; 13:59 passes and 14:01 does not.
        if (oh > 14 || om > 59 || oh * 60 + om > 14 * 60) Invalid(text);
        offsetMinutes = negative ? -(oh * 60 + om) : oh * 60 + om;
    }
    // Anything left after the offset, even a space, makes the text invalid.
    if (pos != text.size()) Invalid(text);

    using namespace std::chrono;
    auto date = year_month_day(std::chrono::year(year), std::chrono::month(static_cast<unsigned>(month)),
                               std::chrono::day(static_cast<unsigned>(day)));
    // ok() refuses days such as February 30 but accepts year 0, which lies before the first tick,
    // hence the separate test. A leap second, 60, is refused as well.
    if (year < 1 || !date.ok() || hour > 23 || minute > 59 || second > 59) Invalid(text);
    return DateTimeOffset::FromParts(year, month, day, hour, minute, second, fraction, offsetMinutes);
}

std::string DateTimeText::ToDisplayText(const DateTimeOffset& value) {
    auto p = value.ClockParts();
    // Hours 0 and 12 both give 0 here and are shown as 12; 14 becomes 2.
    int hour12 = p.Hour % 12;
    if (hour12 == 0) hour12 = 12;
    std::string out;
    out.reserve(32);
    out += MonthNames[p.Month - 1];
    char buf[24];
    char* o = buf;
    *o++ = ' ';
    o = Digits(o, p.Day, 2);
    *o++ = ',';
    *o++ = ' ';
    o = Digits(o, p.Year, 4);
    *o++ = ' ';
    *o++ = '-';
    *o++ = ' ';
    o = Digits(o, hour12, 2);
    *o++ = ':';
    o = Digits(o, p.Minute, 2);
    *o++ = ' ';
    *o++ = p.Hour < 12 ? 'A' : 'P';
    *o++ = 'M';
    out.append(buf, o);
    return out;
}

} // namespace Velmora::Platform
