#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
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
    // text is held converted once and the texts are sorted and merged on several threads;
    // sorting by the ranks then costs no collator call per comparison. Thread-safe.
    static std::vector<std::uint32_t> Ranks(std::span<const std::string_view> texts);
    // The same for count texts given one by one by textOf(0 .. count - 1), which is called
    // from several threads at once and twice per text; its views stay valid till Ranks returns.
    static std::vector<std::uint32_t> Ranks(std::size_t count, const std::function<std::string_view(std::size_t)>& textOf);
    // The culture's decimal separator, e.g. "." or ",".
    static std::string DecimalSeparator();
    // Tests: use a named culture ("de-DE", "en-US") instead of the system's; empty resets.
    static void SetCurrentForTests(const std::string& name);
};

} // namespace Velmora::Platform
