#pragma once
#include "DataModel/Model/SettingsModel.h"
#include "Platform/Async/Task.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Velmora::Interfaces {
template <typename T>
class IDuplicatesGroupingService;
} // namespace Velmora::Interfaces
namespace Velmora::Platform::Storage {
class StorageFile;
} // namespace Velmora::Platform::Storage

namespace Velmora::Shared {

// Shared helpers of the application.
class Utility {
public:
    // Sets up the process-wide log ("JQLog.txt" in the local folder) and writes the run's
    // first line.
    static void ConfigureLogger();
    static std::string AppLocalFolderPath();

    // --- Dialog texts, package version and resource lookups ---
    // The common dialog texts, each looked up once per process on first read (thread-safe);
    // every later read returns the same text object.
    static const std::string& warningText();
    static const std::string& okText();
    static const std::string& cancelText();
    static const std::string& yesText();
    static const std::string& noticeText();
    static const std::string& successText();
    static const std::string& heyThereText();
    static const std::string& sureText();

    // The four numbers of the package version.
    struct PackageVersionValue {
        std::uint16_t Major = 0;
        std::uint16_t Minor = 0;
        std::uint16_t Build = 0;
        std::uint16_t Revision = 0;
    };
    static const PackageVersionValue& PackageVersion();
    static std::uint16_t MajorVersion();
    static std::uint16_t MinorVersion();
    static std::uint16_t BuildVersion();
    static std::uint16_t RevisionVersion();
    // "Major.Minor.Build.Revision"
    static const std::string& VersionString();
    // The four numbers without separators.
    static const std::string& VersionStringAsWhole();

    // The text of a resource key, looked up anew at every call.
    static std::string GetResourceString(const std::string& key);
    // The text of a resource key with "{0}", "{1}", … replaced by the given values.
    static std::string FormatResourceString(const std::string& key, const std::vector<std::string>& values);
    // The count lines of the two result lists, singular, plural or none: "No duplicates
    // found", "Found 1 duplicate set", "Found 4 duplicate sets"; "1 empty folder found", ….
    static std::string DuplicateSetsFoundText(std::int64_t count);
    static std::string EmptyFoldersFoundText(std::int64_t count);

    // --- Search filters of file queries (UtilitySearchFilter.cpp) ---
    // The size filter for the given setting; reads the settings row for its criterion.
    static std::string GetApplicationSearchFilterParam(DataModel::Model::SettingsModel::ExcludeFileSize excludeFileSize);
    // Appends each path followed by "/*" (files anywhere below it), after the given paths.
    static void AddNestedFolderPaths(std::vector<std::string>& folderPaths);
    // searchFilter narrowed by the excluded folders of the store (read through the service
    // locator); searchFilter unchanged when there is none.
    static std::string AppendExcludedFolderFilter(const std::string& searchFilter);
    // The same for a given list of excluded folder paths.
    static std::string AppendExcludedFolderFilter(const std::string& searchFilter, std::vector<std::string> excludedFolderPaths);

    // --- Duplicate grouping (UtilityGrouping.cpp) ---
    // A new grouping service for the criterion. SameAppearance gives the appearance grouping
    // only when the stored scan type is Image; it and any unknown value otherwise give the
    // content grouping. T is std::string for SameName and SameNameSize and std::uint64_t
    // otherwise (the only two instantiations); asking with the other type is a logic error.
    template <typename T>
    static std::shared_ptr<Interfaces::IDuplicatesGroupingService<T>> GetDuplicatesGroupingService(
        DataModel::Model::SettingsModel::ScanAlgorithm scanAlgorithm);

    // --- Content hash (UtilityHash.cpp) ---
    // The sampled fingerprint of a file, as the scan engine computes it
    // (Services::ContentHasher::Fingerprint): XXH32 of bytes 2048-6143 and of the last 2048
    // bytes, combined with file_size. 0 when it cannot be computed (a file shorter than 2048
    // bytes, a read failure); the failure is logged.
    static Platform::Task<std::uint64_t> GetHash(std::shared_ptr<Platform::Storage::StorageFile> file,
                                                 std::uint64_t file_size);
    // The line pair of a failed content hash ("Checking Hash For File: …", then the error).
    static void LogHashFailure(const std::string& path, std::uint64_t file_size, const std::string& message);
};

template <>
std::shared_ptr<Interfaces::IDuplicatesGroupingService<std::uint64_t>>
Utility::GetDuplicatesGroupingService<std::uint64_t>(DataModel::Model::SettingsModel::ScanAlgorithm scanAlgorithm);
template <>
std::shared_ptr<Interfaces::IDuplicatesGroupingService<std::string>>
Utility::GetDuplicatesGroupingService<std::string>(DataModel::Model::SettingsModel::ScanAlgorithm scanAlgorithm);

} // namespace Velmora::Shared
