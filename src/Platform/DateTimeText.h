#pragma once
#include "Platform/DateTimeOffset.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace Velmora::Platform {

// Invariant text forms of a DateTimeOffset.
class DateTimeText {
public:
    // "yyyy-MM-dd HH:mm:ss" + ".f" (1-7 digits, trailing zeros dropped, left out when zero)
    // + offset "+HH:mm"; e.g. 2024-03-05 14:07:09.5+01:00. The form the database stores.
    static std::string ToDatabaseText(const DateTimeOffset& value);
    // The same text written into buf (at least DatabaseTextCapacity bytes, not terminated);
    // returns its length.
    static constexpr std::size_t DatabaseTextCapacity = 64;
    static std::size_t WriteDatabaseText(const DateTimeOffset& value, char* buf);
    // Reads the database form back. Also accepts 'T' between date and time and "Z" as the
    // offset. Throws std::invalid_argument naming the text when it is not such a date-time.
    static DateTimeOffset ParseDatabaseText(std::string_view text);

    // "MMMM dd, yyyy - hh:mm tt" of the clock time, English month names and AM/PM;
    // e.g. March 05, 2024 - 02:07 PM.
    static std::string ToDisplayText(const DateTimeOffset& value);
};

} // namespace Velmora::Platform
