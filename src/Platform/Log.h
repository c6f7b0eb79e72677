#pragma once
#include <cstdint>
#include <string>

namespace Velmora::Platform {

// The process-wide application log. Every call takes one finished text, written unchanged.
class Log {
public:
    // Opens the log file for appending (single writer). When it cannot be opened the log
    // discards every event. Events are dropped once the file holds sizeLimit bytes.
    static void Configure(const std::string& path, std::uint64_t sizeLimit);

    static void Information(const std::string& message);
    static void Warning(const std::string& message);
    static void Error(const std::string& message);

    // A file name or path made safe to place inside a message: control characters, line
    // separators, bytes that are not UTF-8 and the reverse solidus itself are written as
    // escapes (\n, \r, \t, \\, \xNN, \u2028), so a crafted name cannot start a line of its own.
    static std::string Escaped(const std::string& name);

    // Tests: closes the file so another Configure can follow.
    static void Shutdown();
};

} // namespace Velmora::Platform
