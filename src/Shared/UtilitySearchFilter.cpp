/*
 * Builds the filter text for file queries in two stages: a size filter chosen from the settings,
 * then an optional clause that leaves out excluded folders. The overload without a list collects
 * the stored paths and passes them to the other overload, which does the text work. That one takes
 * its list by value, because it removes and adds entries while building the clause.
 */
#include "Shared/Utility.h"

#include "Interfaces/IExcludeFolderContextService.h"
#include "Interfaces/IJQSettingsContextService.h"
#include "Platform/Mvvm/ServiceCollection.h"
#include "Platform/Storage/QueryFilter.h"
#include "Shared/Constants.h"

#include <stdexcept>

namespace Velmora::Shared {

using DataModel::Model::SettingsModel;

std::string Utility::GetApplicationSearchFilterParam(SettingsModel::ExcludeFileSize excludeFileSize) {
    auto settingsService = Platform::Ioc::Default().GetRequiredService<Interfaces::IJQSettingsContextService>();
    auto algorithm = settingsService->JQSettings().ScanAlgorithmType;
    switch (excludeFileSize) {
    case SettingsModel::ExcludeFileSize::None:
        // With no size limit chosen, the filter still depends on the criterion: content and
        // appearance scans use a different one from scans by name or size.
        if (algorithm == SettingsModel::ScanAlgorithm::SameContent || algorithm == SettingsModel::ScanAlgorithm::SameAppearance) {
            return Constants::EXCLUDE_NONE_FILES_FILTER;
        }
        return Constants::INCLUDE_ALL_FILES_FILTER;
    case SettingsModel::ExcludeFileSize::Tiny: return Constants::EXCLUDE_TINY_FILES_FILTER;
    case SettingsModel::ExcludeFileSize::Small: return Constants::EXCLUDE_SMALL_FILES_FILTER;
    case SettingsModel::ExcludeFileSize::Medium: return Constants::EXCLUDE_MEDIUM_FILES_FILTER;
    case SettingsModel::ExcludeFileSize::Large: return Constants::EXCLUDE_LARGE_FILES_FILTER;
    }
    // Reached when the value matches no case above, for example a number cast to the enum.
    return Constants::EXCLUDE_NONE_FILES_FILTER;
}

void Utility::AddNestedFolderPaths(std::vector<std::string>& folderPaths) {
    const auto count = folderPaths.size();
    for (std::size_t i = 0; i < count; ++i) {
        // The separator of this system, then the wildcard.
        folderPaths.push_back(folderPaths[i] + "/*");
    }
}

std::string Utility::AppendExcludedFolderFilter(const std::string& searchFilter) {
    auto excludeService = Platform::Ioc::Default().GetRequiredService<Interfaces::IExcludeFolderContextService>();
    std::vector<std::string> paths;
    for (const auto& model : excludeService->GetExcludedFolders()) {
        // Rows without a stored path are skipped.
        if (model.ExcludeFolderPath) paths.push_back(*model.ExcludeFolderPath);
    }
    return AppendExcludedFolderFilter(searchFilter, std::move(paths));
}

std::string Utility::AppendExcludedFolderFilter(const std::string& searchFilter, std::vector<std::string> excludedFolderPaths) {
    // An empty entry would become "/*" and leave every file out.
    std::erase_if(excludedFolderPaths, [](const std::string& p) { return p.empty(); });
    // Without this return the clause would end in an empty "folder:" term.
    if (excludedFolderPaths.empty()) return searchFilter;
    AddNestedFolderPaths(excludedFolderPaths);
    // Each path goes between double quotes with inner quotes doubled, so a folder name
    // cannot change what the rest of the filter means.
    std::string folderPart = "System.FileName:* NOT (folder:";
    for (std::size_t i = 0; i < excludedFolderPaths.size(); ++i) {
        if (i > 0) folderPart += " OR folder:";
        folderPart += Platform::Storage::QuoteFilterValue(excludedFolderPaths[i]);
    }
    folderPart += ")";
    return searchFilter + " AND " + folderPart;
}

} // namespace Velmora::Shared
