#pragma once
#include <string>
#include <vector>

// velmora-bench store FROM_DB [...]: a scan's writes of the records of FROM_DB into the local
// folder's store and their read-back as sets, timed (StoreBench.cpp).
int RunStoreBench(const std::vector<std::string>& args);
