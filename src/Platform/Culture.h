#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Velmora::Platform {

// The user's culture: linguistic text comparison and number format.
class Culture {
public:
    // Compares two texts the way the user's culture sorts them: <0, 0 or >0. Thread-safe.
    static int Compare(const std::string& a, const std::string& b);
    // The place of each text in the user's culture order, as Compare orders them: a rank per
    // text, equal for texts that compare equal, smaller for a text that sorts first. Each
    // text is converted once and the texts are sorted on several threads; sorting by the
    // ranks then costs no collator call per comparison. Thread-safe.
    static std::vector<std::uint32_t> Ranks(std::span<const std::string_view> texts);
    // The culture's decimal separator, e.g. "." or ",".
    static std::string DecimalSeparator();
    // Tests: use a named culture ("de-DE", "en-US") instead of the system's; empty resets.
    static void SetCurrentForTests(const std::string& name);
};

} // namespace Velmora::Platform
