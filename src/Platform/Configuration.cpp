/*
 * Looks a setting up in the environment first, then in a JSON file read anew on each such call,
 * and otherwise returns an empty string.
 */
#include "Platform/Configuration.h"

#include "Platform/LocalFolder.h"
#include "Platform/Storage/RegularFile.h"

#include <nlohmann/json.hpp>

#include <cstdlib>

namespace Velmora::Platform {

std::string Configuration::Get(const std::string& name) {
    // A variable that is set but empty still overrides the file.
    if (const char* v = std::getenv(("VELMORA_" + name).c_str()); v) return v;
    // A missing, oversized or damaged file gives no value.
    try {
        auto text = Storage::RegularFile::ReadAll(LocalFolder::Combine("Configuration.json"), 1 << 20);
        auto doc = nlohmann::json::parse(text);
        if (!doc.is_object()) return {};
        auto it = doc.find(name);
        // A value that is not a string, such as 5, counts as absent.
        return it != doc.end() && it->is_string() ? it->get<std::string>() : std::string();
    } catch (const std::exception&) {
        return {};
    }
}

} // namespace Velmora::Platform
