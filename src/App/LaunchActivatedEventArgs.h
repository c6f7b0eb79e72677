#pragma once
#include <string>

namespace Velmora::App {

// What a launch activation says about itself.
struct LaunchActivatedEventArgs {
    // A launch made ahead of the user's request: nothing is shown.
    bool PrelaunchActivated = false;
    // The command-line arguments after the program name, joined by blanks.
    std::string Arguments;
};

} // namespace Velmora::App
