#pragma once
#include <string>
#include <vector>

// velmora-bench arrange N: stores N duplicate sets of two to four records in a fresh data
// folder, then times the duplicate-scan page's arrangement of them into a full list.
int RunArrangeBench(const std::vector<std::string>& args);
