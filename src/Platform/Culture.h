#pragma once
#include <string>

namespace Velmora::Platform {

// The user's culture: linguistic text comparison and number format.
class Culture {
public:
    // Compares two texts the way the user's culture sorts them: <0, 0 or >0. Thread-safe.
    static int Compare(const std::string& a, const std::string& b);
    // The culture's decimal separator, e.g. "." or ",".
    static std::string DecimalSeparator();
    // Tests: use a named culture ("de-DE", "en-US") instead of the system's; empty resets.
    static void SetCurrentForTests(const std::string& name);
};

} // namespace Velmora::Platform
