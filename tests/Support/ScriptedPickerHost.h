#pragma once
#include "Platform/IPickerHost.h"

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Velmora::Tests {

// A picker host for tests: records the options of every picker shown and answers with the
// next scripted path (none: the user cancelled; also when the script is empty).
class ScriptedPickerHost : public Platform::IPickerHost {
public:
    static std::shared_ptr<ScriptedPickerHost> Install();

    void Enqueue(std::optional<std::string> answer) { script_.push_back(std::move(answer)); }

    std::vector<Platform::FileOpenPickerOptions> OpenPickers;
    std::vector<Platform::FileSavePickerOptions> SavePickers;
    std::vector<Platform::FolderPickerOptions> FolderPickers;

    Platform::Task<std::optional<std::string>> PickSingleFileAsync(const Platform::FileOpenPickerOptions& options) override;
    Platform::Task<std::optional<std::string>> PickSaveFileAsync(const Platform::FileSavePickerOptions& options) override;
    Platform::Task<std::optional<std::string>> PickSingleFolderAsync(const Platform::FolderPickerOptions& options) override;

private:
    std::optional<std::string> Next();
    std::deque<std::optional<std::string>> script_;
};

} // namespace Velmora::Tests
