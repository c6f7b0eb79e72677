/*
 * Gives the package version as numbers and as two ready-made texts. PackageVersion is the single
 * source: the number getters read from it and the texts are joined from those getters, each text
 * once per process on first use.
 */
#include "Shared/Utility.h"

#include "Platform/Version.h"

namespace Velmora::Shared {

const Utility::PackageVersionValue& Utility::PackageVersion() {
    // The casts are explicit because brace initialization rejects implicit narrowing.
    static const PackageVersionValue version{
        static_cast<std::uint16_t>(Platform::PackageVersion::Major),
        static_cast<std::uint16_t>(Platform::PackageVersion::Minor),
        static_cast<std::uint16_t>(Platform::PackageVersion::Build),
        static_cast<std::uint16_t>(Platform::PackageVersion::Revision)};
    return version;
}

std::uint16_t Utility::MajorVersion() { return PackageVersion().Major; }
std::uint16_t Utility::MinorVersion() { return PackageVersion().Minor; }
std::uint16_t Utility::BuildVersion() { return PackageVersion().Build; }
std::uint16_t Utility::RevisionVersion() { return PackageVersion().Revision; }

const std::string& Utility::VersionString() {
    static const std::string text = std::to_string(MajorVersion()) + "." + std::to_string(MinorVersion()) + "." +
                                    std::to_string(BuildVersion()) + "." + std::to_string(RevisionVersion());
    return text;
}

const std::string& Utility::VersionStringAsWhole() {
    static const std::string text = std::to_string(MajorVersion()) + std::to_string(MinorVersion()) +
                                    std::to_string(BuildVersion()) + std::to_string(RevisionVersion());
    return text;
}

} // namespace Velmora::Shared
