#pragma once
#include "Platform/Async/ManualDispatcher.h"
#include "Platform/Async/Task.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Velmora::Tests {

// Every test program runs with VELMORA_DATA_DIR and XDG_DATA_HOME pointing into a fresh
// temporary folder and a ManualDispatcher as the process dispatcher.
std::shared_ptr<Platform::ManualDispatcher> TestDispatcher();

// Drives the test dispatcher until everything queued has run and returns the task's result
// (or rethrows its failure).
template <typename T>
T Await(Platform::Task<T> task) {
    TestDispatcher()->RunUntilIdle();
    return task.Result();
}

// A temporary folder removed when the object goes away.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& Path() const { return path_; }
    std::string Str() const { return path_.string(); }
    // Writes a file (creating parent folders) and returns its full path.
    std::filesystem::path Write(const std::string& relative, const std::string& content) const;
    std::filesystem::path MakeDir(const std::string& relative) const;

private:
    std::filesystem::path path_;
};

std::string ReadFile(const std::filesystem::path& path);
std::vector<std::string> ReadLines(const std::filesystem::path& path);

// Points the local data folder at a fresh temporary folder for the current scope.
class ScopedDataDir {
public:
    ScopedDataDir();
    ~ScopedDataDir();
    const TempDir& Dir() const { return dir_; }
    std::string Str() const { return dir_.Str(); }

private:
    TempDir dir_;
    std::string previous_;
};

// Runs work in a forked child process (its own memory, mounts and peak figures) and returns
// the text the child's work returned.
std::string ReportFromChild(const std::function<std::string()>& work);

} // namespace Velmora::Tests
