#pragma once
#include <string>
#include <vector>

// velmora-bench scan: one duplicate scan on the Qt event loop, the way the scan page runs it.
int RunScanBench(int argc, char** argv, const std::vector<std::string>& args);
