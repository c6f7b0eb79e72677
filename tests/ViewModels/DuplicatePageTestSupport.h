#pragma once
// A duplicate-scan page on the manual dispatcher with the real scan service, a real
// database in a private data folder, real files and the scripted dialog, picker and
// launcher hosts.
#include "Interfaces/IContentDialogService.h"
#include "Platform/Async/FireAndForget.h"
#include "Platform/Launcher.h"
#include "Platform/Log.h"
#include "Platform/Mvvm/Messenger.h"
#include "Platform/Mvvm/ServiceCollection.h"
#include "Platform/Pickers.h"
#include "Platform/Preferences.h"
#include "Platform/Resources.h"
#include "Platform/Storage/FutureAccessList.h"
#include "Platform/Storage/QueryOptions.h"
#include "Services/ContentDialogService.h"
#include "Services/DBContextService.h"
#include "Services/MessageDialogService.h"
#include "Services/ScanService.h"
#include "Shared/AppMessenger.h"
#include "Support/ScriptedDialogHost.h"
#include "Support/ScriptedLauncher.h"
#include "Support/ScriptedPickerHost.h"
#include "Support/StoreServices.h"
#include "Support/TestSupport.h"
#include "ViewModels/ScanDuplicatesPageVM.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace Velmora::Tests {

using DataModel::Model::SettingsModel;
using ViewModels::ScanDuplicatesPageVM;
namespace fs = std::filesystem;

// A file kind over ".bin" files, built the way the kinds build their options.
class BinScanComponent : public Interfaces::IScanComponentService {
public:
    std::shared_ptr<Platform::Storage::QueryOptions> InitializeComponents() override {
        return CreateQueryOptions({".bin"});
    }
};

// Every scan-state and type message, with what the page showed when it came.
class MessageRecorder : public Platform::IRecipient<Shared::AppMessenger> {
public:
    struct Entry {
        bool ScanInProgress;
        Shared::AppMessenger::MessageType Type;
        std::size_t Folders;
    };
    std::vector<Entry> Entries;
    std::function<std::size_t()> FolderCount;
    void Receive(const Shared::AppMessenger& m) override {
        Entries.push_back({m.ScanInProgress, m.RaisedMessageType, FolderCount ? FolderCount() : 0});
    }
    bool Closed() const {
        return std::any_of(Entries.begin(), Entries.end(), [](const Entry& e) {
            return e.Type == Shared::AppMessenger::MessageType::CloseSelectionMenuFlyout;
        });
    }
};

// Content of n bytes that differs for each seed.
inline std::string Bytes(std::size_t n, char seed) {
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 131 + static_cast<unsigned char>(seed) * 7) % 251);
    return s;
}

class DuplicatePageTest : public ::testing::Test {
protected:
    void SetUp() override {
        dispatcher_ = TestDispatcher();
        data_ = std::make_unique<ScopedDataDir>();
        Platform::Log::Configure((logDir_.Path() / "log.txt").string(), 1 << 24);
        db_ = std::make_shared<Services::DBContextService>();
        RegisterStoreServices(db_);
        db_->MigrateDB();
        dialogs_ = ScriptedDialogHost::Install();
        pickers_ = ScriptedPickerHost::Install();
        launcher_ = ScriptedLauncher::Install();
        ::unsetenv("VELMORA_APP_REVIEW_LINK");
        messages_ = std::make_shared<MessageRecorder>();
        Platform::WeakReferenceMessenger::Default().Register<Shared::AppMessenger>(messages_);
        Platform::UnhandledExceptions::SetHandler([this](std::exception_ptr e) { unhandled_.push_back(e); });
    }
    void TearDown() override {
        // A dialog left open would keep every later dialog of the process from showing.
        while (dialogs_->HasOpenDialog()) {
            dialogs_->Answer(Platform::ContentDialogResult::None);
            dispatcher_->RunUntilIdle();
        }
        dispatcher_->RunUntilIdle();
        Platform::UnhandledExceptions::SetHandler(nullptr);
        Platform::Launcher::SetCurrent(nullptr);
        Platform::DialogHost::SetCurrent(nullptr);
        Platform::Pickers::SetCurrent(nullptr);
        Platform::Log::Shutdown();
        Platform::Ioc::Default().ResetForTests();
    }

    void Settings(std::function<void(SettingsModel&)> change) {
        auto s = db_->JQSettings();
        change(s);
        db_->UpdateSettings(s);
    }

    std::shared_ptr<ScanDuplicatesPageVM> MakePage(std::shared_ptr<Interfaces::IScanComponentService> kind = nullptr) {
        auto vm = ScanDuplicatesPageVM::Create();
        vm->ScanComponentService = kind ? std::move(kind) : std::make_shared<BinScanComponent>();
        std::weak_ptr<ScanDuplicatesPageVM> weak = vm;
        messages_->FolderCount = [weak] {
            auto vm = weak.lock();
            return vm && vm->FolderList() ? vm->FolderList()->size() : 0;
        };
        return vm;
    }

    void Run(const std::shared_ptr<Platform::ICommand>& command, std::any parameter = {}) {
        command->Execute(parameter);
        dispatcher_->RunUntilIdle();
    }
    void AddFolder(ScanDuplicatesPageVM& vm, std::optional<fs::path> path) {
        pickers_->Enqueue(path ? std::optional<std::string>(path->string()) : std::nullopt);
        Run(vm.AddFolderCommand);
    }
    // Adds the folders and scans them to a full list.
    std::shared_ptr<ScanDuplicatesPageVM> ScanPage(std::vector<fs::path> folders) {
        auto vm = MakePage();
        for (auto& f : folders) AddFolder(*vm, f);
        messages_->Entries.clear();
        Run(vm->ScanFoldersCommand);
        return vm;
    }

    // The rows as text: "#1" for a header, the file name for a file, "+" before a checked one.
    static std::vector<std::string> Rows(const ScanDuplicatesPageVM& vm) {
        std::vector<std::string> out;
        if (!vm.FileContentModels()) return out;
        for (const auto& row : *vm.FileContentModels()) {
            if (row->DuplicateSetCount > 0) {
                out.push_back((row->FileChecked() ? "+#" : "#") + std::to_string(row->DuplicateSetCount));
            } else {
                out.push_back((row->FileChecked() ? "+" : "") + (row->Name ? *row->Name : std::string("?")));
            }
        }
        return out;
    }
    static std::uint64_t CheckedSum(const ScanDuplicatesPageVM& vm) {
        std::uint64_t sum = 0;
        for (const auto& row : *vm.FileContentModels())
            if (row->DuplicateSetCount == 0 && row->FileChecked()) sum += row->FileSize;
        return sum;
    }
    std::vector<std::string> StoredPaths() {
        std::vector<std::string> paths;
        for (auto& r : db_->GetFileContentModels()) paths.push_back(r.Path.value_or(""));
        std::sort(paths.begin(), paths.end());
        return paths;
    }
    std::vector<std::string> LogLines() { return ReadLines(logDir_.Path() / "log.txt"); }
    bool Logged(const std::string& text) {
        auto lines = LogLines();
        return std::any_of(lines.begin(), lines.end(), [&](const auto& l) { return l.find(text) != std::string::npos; });
    }
    std::vector<std::string> DialogContents() const {
        std::vector<std::string> out;
        for (auto& d : dialogs_->Shown) out.push_back(d.Content);
        return out;
    }
    static std::string R(const char* key) { return Platform::Resources::GetString(key); }

    std::shared_ptr<Platform::ManualDispatcher> dispatcher_;
    std::unique_ptr<ScopedDataDir> data_;
    TempDir logDir_;
    TempDir tree_;
    std::shared_ptr<Services::DBContextService> db_;
    std::shared_ptr<ScriptedDialogHost> dialogs_;
    std::shared_ptr<ScriptedPickerHost> pickers_;
    std::shared_ptr<ScriptedLauncher> launcher_;
    std::shared_ptr<MessageRecorder> messages_;
    std::vector<std::exception_ptr> unhandled_;
};

} // namespace Velmora::Tests
