#pragma once
#include "Support/TestSupport.h"

#include <filesystem>
#include <string>
#include <vector>

namespace Velmora::Tests {

// Collects the log lines written while it lives.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;
    std::vector<std::string> Lines() const;
    // The messages of the error lines, without stamp and level.
    std::vector<std::string> Errors() const;

private:
    TempDir dir_;
    std::filesystem::path file_;
};

} // namespace Velmora::Tests
