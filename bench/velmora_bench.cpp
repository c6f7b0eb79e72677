// Benchmark programs of the engine; each mode lives in its own source file.
//   velmora-bench scan ...   one duplicate scan (ScanBench.cpp)
#include "ScanBench.h"

#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (!args.empty() && args[0] == "scan") return RunScanBench(argc, argv, args);
    std::cerr << "velmora-bench: the first argument must be a mode: scan\n";
    return 2;
}
