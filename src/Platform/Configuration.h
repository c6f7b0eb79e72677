#pragma once
#include <string>

namespace Velmora::Platform {

// Deployment settings (reporting key, web links): the environment variable VELMORA_<NAME>
// wins, else the value of NAME in "Configuration.json" of the local folder, else empty.
class Configuration {
public:
    static std::string Get(const std::string& name);
};

} // namespace Velmora::Platform
