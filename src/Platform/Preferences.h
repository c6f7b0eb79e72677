#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace Velmora::Platform {

// The local preferences store: typed values by key, kept in an INI file in the local folder.
// Nothing is cached: every read sees the last write.
class Preferences {
public:
    static std::optional<std::int32_t> GetInt32(const std::string& key);
    static void SetInt32(const std::string& key, std::int32_t value);
    static std::optional<bool> GetBool(const std::string& key);
    static void SetBool(const std::string& key, bool value);
    static std::optional<std::string> GetString(const std::string& key);
    static void SetString(const std::string& key, const std::string& value);
    static bool Contains(const std::string& key);
    static void Remove(const std::string& key);
    // The file behind the store.
    static std::string FilePath();
};

} // namespace Velmora::Platform
