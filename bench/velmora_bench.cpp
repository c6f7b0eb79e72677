// Benchmark programs of the engine; each mode lives in its own source file.
//   velmora-bench scan ...     one duplicate scan (ScanBench.cpp)
//   velmora-bench arrange N [--sort KEY]   the result list of N stored sets, then sorted (ArrangeBench.cpp)
//   velmora-bench scroll N     the result list shown and scrolled offscreen (scroll_bench.cpp)
//   velmora-bench page-scan [--sort KEY] FOLDER...   the duplicate-scan page's frame gaps (PageScanFrames.cpp)
//   velmora-bench store FROM_DB [...]   a scan's store writes and read-back alone (StoreBench.cpp)
#include "ArrangeBench.h"
#include "PageScanFrames.h"
#include "ScanBench.h"
#include "StoreBench.h"

#include <iostream>
#include <string>
#include <vector>

int RunScrollBench(int argc, char** argv); // scroll_bench.cpp

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (!args.empty() && args[0] == "scan") return RunScanBench(argc, argv, args);
    if (!args.empty() && args[0] == "arrange") return RunArrangeBench(argc, argv, args);
    if (!args.empty() && args[0] == "scroll") return RunScrollBench(argc, argv);
    if (!args.empty() && args[0] == "page-scan") return Velmora::Bench::RunPageScanFrames({args.begin() + 1, args.end()});
    if (!args.empty() && args[0] == "store") return RunStoreBench(args);
    std::cerr << "velmora-bench: the first argument must be a mode: scan, arrange, scroll, page-scan or store\n";
    return 2;
}
