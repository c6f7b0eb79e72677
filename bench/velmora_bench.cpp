// Benchmark programs of the engine; each mode lives in its own source file.
//   velmora-bench scan ...     one duplicate scan (ScanBench.cpp)
//   velmora-bench arrange N    the result list of N stored sets (ArrangeBench.cpp)
//   velmora-bench scroll N     the result list shown and scrolled offscreen (scroll_bench.cpp)
#include "ArrangeBench.h"
#include "ScanBench.h"

#include <iostream>
#include <string>
#include <vector>

int RunScrollBench(int argc, char** argv); // scroll_bench.cpp

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (!args.empty() && args[0] == "scan") return RunScanBench(argc, argv, args);
    if (!args.empty() && args[0] == "arrange") return RunArrangeBench(args);
    if (!args.empty() && args[0] == "scroll") return RunScrollBench(argc, argv);
    std::cerr << "velmora-bench: the first argument must be a mode: scan, arrange or scroll\n";
    return 2;
}
