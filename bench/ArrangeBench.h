#pragma once
#include "DataModel/Model/FileContentModel.h"

#include <cstddef>
#include <string>
#include <vector>

// velmora-bench arrange N [--sort KEY]: stores N duplicate sets of two to four records (and
// as many same-size records that match nothing, as a content scan stores them) in a fresh
// data folder, then runs the duplicate-scan page's arrangement of them into a full list and
// a sort of that list (KEY, default "ByName") on the Qt event loop. Prints sets, rows, the
// wall time of each and the longest time the event loop handled no event during each.
int RunArrangeBench(int argc, char** argv, const std::vector<std::string>& args);

// The stored records of N duplicate sets of two to four files in 5 000 folders, each set
// followed by a same-size file whose content matches nothing (its own key).
std::vector<Velmora::DataModel::Model::FileContentModel> SyntheticRecords(std::size_t sets);
