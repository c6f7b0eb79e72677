/*
 * Sends the process's log to a file in a temporary folder and reads it back on each call.
 */
#include "Support/LogCapture.h"

#include "Platform/Log.h"

namespace Velmora::Tests {

LogCapture::LogCapture() : file_(dir_.Path() / "log.txt") { Platform::Log::Configure(file_.string(), 1 << 20); }
// This body runs before dir_ is destroyed, so logging stops while its folder still exists.
LogCapture::~LogCapture() { Platform::Log::Shutdown(); }

std::vector<std::string> LogCapture::Lines() const { return ReadLines(file_); }

std::vector<std::string> LogCapture::Errors() const {
    std::vector<std::string> errors;
    // The 9 is the length of the marker, so only the message after it is kept.
    for (const auto& line : Lines())
        if (line.find(" [Error] ") != std::string::npos) errors.push_back(line.substr(line.find(" [Error] ") + 9));
    return errors;
}

} // namespace Velmora::Tests
