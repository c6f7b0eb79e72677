/*
 * Serves embedded resources by URI: the scheme is checked and cut off, the rest is matched against
 * a fixed list, and only a listed name is looked up. Anything else gives no value.
 */
#include "Platform/PackagedFiles.h"

#include "Platform/EmbeddedResources.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>

namespace Velmora::Platform {

namespace {
// The resources compiled into the program (see velmora_embed_resources in src/CMakeLists.txt).
constexpr std::array<std::string_view, 2> kPackaged = {"Strings/en-US/Resources.json", "Strings/NewVersionFeatures.xml"};
constexpr std::string_view kScheme = "ms-appx:///";

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // std::tolower is undefined for negative values, which a plain char can hold for
               // non-ASCII bytes, hence the casts.
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}
} // namespace

std::optional<std::string> PackagedFiles::ReadText(const std::string& uri) {
    // The <= also rejects the bare scheme with no path after it.
    if (uri.size() <= kScheme.size() || !EqualsIgnoreCase(std::string_view(uri).substr(0, kScheme.size()), kScheme))
        return std::nullopt;
    const auto path = std::string_view(uri).substr(kScheme.size());
    for (auto name : kPackaged) {
        if (!EqualsIgnoreCase(name, path)) continue;
        if (auto data = EmbeddedResources::Find(name)) return std::string(*data);
    }
    return std::nullopt;
}

} // namespace Velmora::Platform
