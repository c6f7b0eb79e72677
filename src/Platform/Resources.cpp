/*
 * Looks up texts in a map filled from the embedded JSON on the first request and only read
 * afterwards, so later lookups need no lock.
 */
#include "Platform/Resources.h"

#include "Platform/EmbeddedResources.h"

#include <nlohmann/json.hpp>

#include <map>
#include <mutex>

namespace Velmora::Platform {

namespace {
const std::map<std::string, std::string>& Table() {
    static std::map<std::string, std::string> table;
    static std::once_flag once;
    // The early returns count as a completed run, so a missing or malformed resource leaves the
    // table empty for the life of the process.
    std::call_once(once, [] {
        auto raw = EmbeddedResources::Find("Strings/en-US/Resources.json");
        if (!raw) return;
        // The final false turns parse exceptions off; bad JSON gives a discarded value, which
        // fails the is_object check.
        auto doc = nlohmann::json::parse(raw->begin(), raw->end(), nullptr, false);
        if (!doc.is_object()) return;
        for (const auto& [key, value] : doc.items())
            table.emplace(key, value.is_string() ? value.get<std::string>() : std::string());
    });
    return table;
}
} // namespace

std::string Resources::GetString(const std::string& key) {
    const auto& t = Table();
    auto it = t.find(key);
    return it == t.end() ? std::string() : it->second;
}

} // namespace Velmora::Platform
