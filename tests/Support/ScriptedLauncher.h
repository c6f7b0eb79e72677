#pragma once
#include "Platform/Async/TaskCompletionSource.h"
#include "Platform/ILauncher.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Velmora::Tests {

// A launcher for tests: records each request. It answers true at once, or, with
// HoldAnswers set, keeps the request open until Answer().
class ScriptedLauncher : public Platform::ILauncher {
public:
    struct Request {
        std::string Kind; // "file", "folder", "uri"
        std::string Target;
        std::vector<std::string> ItemsToSelect;
    };

    // Installs a new launcher as the process's launcher.
    static std::shared_ptr<ScriptedLauncher> Install();

    bool HoldAnswers = false;
    std::vector<Request> Requests;
    void Answer(bool launched);
    bool HasOpenRequest() const { return open_.has_value(); }

    Platform::Task<bool> LaunchFileAsync(std::string filePath) override;
    Platform::Task<bool> LaunchFolderAsync(std::string folderPath) override;
    Platform::Task<bool> LaunchFolderAsync(std::string folderPath, std::vector<std::string> itemsToSelect) override;
    Platform::Task<bool> LaunchUriAsync(std::string uri) override;

private:
    Platform::Task<bool> Record(Request request);
    std::optional<Platform::TaskCompletionSource<bool>> open_;
};

} // namespace Velmora::Tests
