#include "Platform/DateTimeOffset.h"

#include <chrono>
#include <climits>
#include <cstddef>

namespace Velmora::Platform {

namespace {
// Days from 0001-01-01 to the civil date (proleptic Gregorian).
std::int64_t DaysFromCivil(int y, int m, int d) {
    using namespace std::chrono;
    auto days = sys_days(year(y) / month(static_cast<unsigned>(m)) / day(static_cast<unsigned>(d)));
    auto origin = sys_days(year(1) / January / 1);
    return (days - origin).count();
}
} // namespace

DateTimeOffset DateTimeOffset::FromUnix(std::int64_t seconds, std::int64_t nanoseconds, std::int32_t offsetMinutes) {
    DateTimeOffset r;
    r.OffsetMinutes = offsetMinutes;
    r.Ticks = UnixEpochTicks + seconds * TicksPerSecond + nanoseconds / 100 +
              static_cast<std::int64_t>(offsetMinutes) * TicksPerMinute;
    return r;
}

namespace {

std::int32_t LocalOffsetMinutes(std::int64_t seconds) {
    std::time_t t = static_cast<std::time_t>(seconds);
    std::tm local {};
    localtime_r(&t, &local);
    return static_cast<std::int32_t>(local.tm_gmtoff / 60);
}

// The local offset of each day (in UTC) whose first and last second have the same offset,
// so a day without a change of offset is looked up once per thread: the system's lookup
// takes a process-wide lock, and a scan's threads ask it twice for every file.
std::int32_t CachedLocalOffsetMinutes(std::int64_t seconds) {
    constexpr std::int64_t Day = 86400;
    constexpr std::size_t Slots = 1024;
    struct Slot {
        std::int64_t Day = INT64_MIN;
        std::int32_t Offset = 0;
    };
    thread_local Slot slots[Slots];
    const std::int64_t day = seconds >= 0 ? seconds / Day : -((-seconds + Day - 1) / Day);
    auto& slot = slots[static_cast<std::uint64_t>(day) % Slots];
    if (slot.Day == day) return slot.Offset;
    const auto first = LocalOffsetMinutes(day * Day);
    if (LocalOffsetMinutes(day * Day + Day - 1) != first) return LocalOffsetMinutes(seconds); // the offset changes that day
    slot = {day, first};
    return first;
}

} // namespace

DateTimeOffset DateTimeOffset::FromUnixLocal(std::int64_t seconds, std::int64_t nanoseconds) {
    return FromUnix(seconds, nanoseconds, CachedLocalOffsetMinutes(seconds));
}

DateTimeOffset DateTimeOffset::Now() {
    auto now = std::chrono::system_clock::now().time_since_epoch();
    auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(now).count();
    return FromUnixLocal(ns / 1'000'000'000, ns % 1'000'000'000);
}

DateTimeOffset DateTimeOffset::FromParts(int year, int month, int day, int hour, int minute, int second,
                                         std::int64_t fractionTicks, std::int32_t offsetMinutes) {
    DateTimeOffset r;
    r.OffsetMinutes = offsetMinutes;
    r.Ticks = DaysFromCivil(year, month, day) * TicksPerDay +
              ((static_cast<std::int64_t>(hour) * 60 + minute) * 60 + second) * TicksPerSecond + fractionTicks;
    return r;
}

DateTimeOffset::Parts DateTimeOffset::ClockParts() const {
    using namespace std::chrono;
    std::int64_t days = Ticks / TicksPerDay;
    std::int64_t rest = Ticks % TicksPerDay;
    auto date = year_month_day(sys_days(year(1) / January / 1) + std::chrono::days(days));
    Parts p {};
    p.Year = static_cast<int>(date.year());
    p.Month = static_cast<int>(static_cast<unsigned>(date.month()));
    p.Day = static_cast<int>(static_cast<unsigned>(date.day()));
    std::int64_t secs = rest / TicksPerSecond;
    p.FractionTicks = rest % TicksPerSecond;
    p.Hour = static_cast<int>(secs / 3600);
    p.Minute = static_cast<int>((secs / 60) % 60);
    p.Second = static_cast<int>(secs % 60);
    return p;
}

} // namespace Velmora::Platform
