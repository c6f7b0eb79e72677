#pragma once
#include <functional>
#include <string>
#include <vector>

namespace Velmora::App {

// Makes sure the store can be used before any page reads it. A store that cannot be opened
// or brought to the current schema is named to the user with the reason, who chooses to
// move it aside (renamed next to it, never deleted) and start with a new one, or to quit;
// a data folder that cannot be written can only be quit.
class StartupStore {
public:
    // Shows a message and returns the index of the button pressed (-1: closed).
    using Ask = std::function<int(const std::string& title, const std::string& text, const std::vector<std::string>& buttons)>;
    // True when the program may go on.
    static bool Prepare(const Ask& ask);
};

} // namespace Velmora::App
