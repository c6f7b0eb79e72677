#pragma once
#include <functional>
#include <string>

namespace Velmora::Platform {

// How a second start on a data folder reaches the instance that holds it: a local socket
// named after the folder (in the abstract namespace, so no file is left behind).
class InstanceChannel {
public:
    // Answers the raise requests of later starts; onRaise runs on the UI thread. False when
    // the channel cannot be opened (the program then runs without it).
    static bool Listen(const std::string& folder, std::function<void()> onRaise);
    // Asks the running instance to bring its window to the front; true once it has answered.
    static bool AskToRaise(const std::string& folder);
};

} // namespace Velmora::Platform
