#include "Platform/DateTimeText.h"

#include <chrono>
#include <cstdio>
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
    pos += static_cast<std::size_t>(count);
    return true;
}

bool Expect(std::string_view text, std::size_t& pos, char c) {
    if (pos >= text.size() || text[pos] != c) return false;
    ++pos;
    return true;
}

[[noreturn]] void Invalid(std::string_view text) {
    throw std::invalid_argument("The text '" + std::string(text) + "' is not a valid date-time with offset.");
}

} // namespace

std::string DateTimeText::ToDatabaseText(const DateTimeOffset& value) {
    auto p = value.ClockParts();
    char buf[64];
    int n = std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", p.Year, p.Month, p.Day, p.Hour,
                          p.Minute, p.Second);
    std::string out(buf, static_cast<std::size_t>(n));
    if (p.FractionTicks != 0) {
        std::snprintf(buf, sizeof buf, "%07lld", static_cast<long long>(p.FractionTicks));
        std::string fraction(buf);
        while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
        out += '.';
        out += fraction;
    }
    int offset = value.OffsetMinutes;
    char sign = offset < 0 ? '-' : '+';
    if (offset < 0) offset = -offset;
    n = std::snprintf(buf, sizeof buf, "%c%02d:%02d", sign, offset / 60, offset % 60);
    out.append(buf, static_cast<std::size_t>(n));
    return out;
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
            if (++digits > 7) Invalid(text);
            fraction = fraction * 10 + (text[pos] - '0');
            ++pos;
        }
        if (digits == 0) Invalid(text);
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
        if (oh > 14 || om > 59 || oh * 60 + om > 14 * 60) Invalid(text);
        offsetMinutes = negative ? -(oh * 60 + om) : oh * 60 + om;
    }
    if (pos != text.size()) Invalid(text);

    using namespace std::chrono;
    auto date = year_month_day(std::chrono::year(year), std::chrono::month(static_cast<unsigned>(month)),
                               std::chrono::day(static_cast<unsigned>(day)));
    if (year < 1 || !date.ok() || hour > 23 || minute > 59 || second > 59) Invalid(text);
    return DateTimeOffset::FromParts(year, month, day, hour, minute, second, fraction, offsetMinutes);
}

std::string DateTimeText::ToDisplayText(const DateTimeOffset& value) {
    auto p = value.ClockParts();
    int hour12 = p.Hour % 12;
    if (hour12 == 0) hour12 = 12;
    char buf[64];
    int n = std::snprintf(buf, sizeof buf, "%s %02d, %04d - %02d:%02d %s", MonthNames[p.Month - 1], p.Day, p.Year,
                          hour12, p.Minute, p.Hour < 12 ? "AM" : "PM");
    return std::string(buf, static_cast<std::size_t>(n));
}

} // namespace Velmora::Platform
