#pragma once
#include <string>
#include <vector>

namespace Velmora::App {

// A message window of its own, for what must be said before the main window exists (the
// data folder is in use, the store cannot be opened). Blocks until a button is pressed
// and returns its index, or -1 when the window is closed.
int ShowStartupDialog(const std::string& title, const std::string& text, const std::vector<std::string>& buttons);

} // namespace Velmora::App
