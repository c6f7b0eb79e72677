#pragma once
#include "DataModel/Model/SettingsModel.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Velmora::Interfaces {
template <typename T>
class IDuplicatesGroupingService;
} // namespace Velmora::Interfaces

namespace Velmora::Shared {

// Shared helpers of the application.
class Utility {
public:
    // Sets up the process-wide log ("JQLog.txt" in the local folder) and writes the run's
    // first line.
    static void ConfigureLogger();
    static std::string AppLocalFolderPath();

    // --- Duplicate grouping (UtilityGrouping.cpp) ---
    // A new grouping service for the criterion. SameAppearance gives the appearance grouping
    // only when the stored scan type is Image; it and any unknown value otherwise give the
    // content grouping. T is std::string for SameName and SameNameSize and std::uint64_t
    // otherwise (the only two instantiations); asking with the other type is a logic error.
    template <typename T>
    static std::shared_ptr<Interfaces::IDuplicatesGroupingService<T>> GetDuplicatesGroupingService(
        DataModel::Model::SettingsModel::ScanAlgorithm scanAlgorithm);
};

template <>
std::shared_ptr<Interfaces::IDuplicatesGroupingService<std::uint64_t>>
Utility::GetDuplicatesGroupingService<std::uint64_t>(DataModel::Model::SettingsModel::ScanAlgorithm scanAlgorithm);
template <>
std::shared_ptr<Interfaces::IDuplicatesGroupingService<std::string>>
Utility::GetDuplicatesGroupingService<std::string>(DataModel::Model::SettingsModel::ScanAlgorithm scanAlgorithm);

} // namespace Velmora::Shared
