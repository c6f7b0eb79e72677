#pragma once
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace Velmora::Tests {

// Points HOME and the XDG configuration folder (with its user-dirs.dirs) at a temporary
// folder for one scope, so library scans see only the test's own folders.
class ScopedHome {
public:
    explicit ScopedHome(const std::filesystem::path& home) {
        for (const char* name : {"HOME", "XDG_CONFIG_HOME"}) saved_.emplace_back(name, std::getenv(name) ? std::getenv(name) : "");
        ::setenv("HOME", home.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
    }
    ~ScopedHome() {
        for (auto& [name, value] : saved_) ::setenv(name.c_str(), value.c_str(), 1);
    }
    ScopedHome(const ScopedHome&) = delete;
    ScopedHome& operator=(const ScopedHome&) = delete;

private:
    std::vector<std::pair<std::string, std::string>> saved_;
};

} // namespace Velmora::Tests
