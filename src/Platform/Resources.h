#pragma once
#include <string>

namespace Velmora::Platform {

// User-visible texts by resource key, from the packaged resource strings (en-US).
class Resources {
public:
    // The text of the key; the empty text when the key is unknown.
    static std::string GetString(const std::string& key);
};

} // namespace Velmora::Platform
