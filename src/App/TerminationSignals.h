#pragma once

namespace Velmora::App {

// Quits the Qt event loop cleanly on SIGTERM, SIGINT and SIGHUP.
void InstallTerminationSignalHandlers();

} // namespace Velmora::App
