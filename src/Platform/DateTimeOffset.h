#pragma once
#include <compare>
#include <cstdint>
#include <ctime>

namespace Velmora::Platform {

// A point in time with its offset from UTC in whole minutes. Ticks are 100-nanosecond
// units since 0001-01-01 00:00:00 of the clock time in that offset.
struct DateTimeOffset {
    std::int64_t Ticks = 0;
    std::int32_t OffsetMinutes = 0;

    static constexpr std::int64_t TicksPerSecond = 10'000'000;
    static constexpr std::int64_t TicksPerMinute = 60 * TicksPerSecond;
    static constexpr std::int64_t TicksPerDay = 24 * 60 * TicksPerMinute;
    // Ticks of 1970-01-01 00:00:00.
    static constexpr std::int64_t UnixEpochTicks = 621355968000000000;

    // Year 1, January 1, 00:00:00, offset 0.
    static constexpr DateTimeOffset MinValue() { return {}; }
    // The moment given as Unix time, shown in the local time zone's offset at that moment.
    static DateTimeOffset FromUnixLocal(std::int64_t seconds, std::int64_t nanoseconds);
    // The moment given as Unix time in an explicit offset.
    static DateTimeOffset FromUnix(std::int64_t seconds, std::int64_t nanoseconds, std::int32_t offsetMinutes);
    // The current moment in the local offset.
    static DateTimeOffset Now();
    // Clock-time fields.
    static DateTimeOffset FromParts(int year, int month, int day, int hour, int minute, int second,
                                    std::int64_t fractionTicks, std::int32_t offsetMinutes);

    std::int64_t UtcTicks() const { return Ticks - static_cast<std::int64_t>(OffsetMinutes) * TicksPerMinute; }

    struct Parts {
        int Year, Month, Day, Hour, Minute, Second;
        std::int64_t FractionTicks; // 0..9999999
    };
    Parts ClockParts() const;

    // Equal moments compare equal whatever their offsets, as on the platform.
    friend bool operator==(const DateTimeOffset& a, const DateTimeOffset& b) { return a.UtcTicks() == b.UtcTicks(); }
    friend auto operator<=>(const DateTimeOffset& a, const DateTimeOffset& b) { return a.UtcTicks() <=> b.UtcTicks(); }
    // Same clock time and same offset.
    bool EqualsExact(const DateTimeOffset& o) const { return Ticks == o.Ticks && OffsetMinutes == o.OffsetMinutes; }
};

} // namespace Velmora::Platform
