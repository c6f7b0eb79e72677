#pragma once
#include <set>
#include <string>
#include <vector>

// Runs Debian's jdupes ("jdupes -r -q FOLDER...") as a speed and correctness reference.
struct JdupesRun {
    double Seconds = 0;
    // Its sets, each a sorted list of full paths.
    std::vector<std::vector<std::string>> Sets;
};

// Fails with a message when jdupes cannot be started or ends with an error.
JdupesRun RunJdupes(const std::vector<std::string>& folders);

// The sets narrowed to the given files (those the scan admits), each path replaced by its
// file's device and inode so hard links of one file count once, dropping sets left with
// fewer than two files, sorted so two results compare with ==.
std::vector<std::vector<std::string>> Narrowed(const std::vector<std::vector<std::string>>& sets,
                                               const std::set<std::string>& admitted);
