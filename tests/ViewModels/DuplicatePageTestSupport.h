#pragma once
// A duplicate-scan page over the services of PageServicesTest: the manual dispatcher, the
// real scan service, a real database in a private data folder, real files and the scripted
// dialog, picker and launcher hosts.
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
#include "Tamsel/ZlibStorage.h"
#include "StoreAndDialogServices.h"
#include "ViewModels/ScanDuplicatesPageVM.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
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

// Rewrites the file in place: the same inode with new content.
inline void WriteBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Rows of a results file: a set's header, and a file row (with the token that reaches it).
inline Models::DuplicateResultItem SetHeader(int number) {
    Models::DuplicateResultItem item;
    item.IsDuplicateSetCompleted = true;
    item.DuplicateSetCount = number;
    return item;
}
inline Models::DuplicateResultItem ResultFile(const std::string& path, std::uint64_t size, bool checked = false,
                                              std::optional<std::string> token = std::nullopt) {
    Models::DuplicateResultItem item;
    item.Path = path;
    item.Name = fs::path(path).filename().string();
    item.FileSize = size;
    item.FileChecked = checked;
    item.AccessKey = std::move(token);
    return item;
}

class DuplicatePageTest : public PageServicesTest {
protected:
    void SetUp() override {
        PageServicesTest::SetUp();
        ::unsetenv("VELMORA_APP_REVIEW_LINK");
        messages_ = std::make_shared<MessageRecorder>();
        Platform::WeakReferenceMessenger::Default().Register<Shared::AppMessenger>(messages_);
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

    using PageServicesTest::Run;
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
                out.push_back((row->FileChecked() ? "+" : "") + (row->Name() ? *row->Name() : std::string("?")));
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

    std::shared_ptr<MessageRecorder> messages_;
};

// Saves and loads results files in a private folder through the scripted picker.
class ResultsFileTest : public DuplicatePageTest {
protected:
    void Save(ScanDuplicatesPageVM& vm, const fs::path& path) {
        pickers_->Enqueue(path.string());
        Run(vm.SaveResultsCommand);
    }
    // Loads the file; the dialogs and messages recorded afterwards are the load's own.
    void Load(ScanDuplicatesPageVM& vm, const fs::path& path) {
        pickers_->Enqueue(path.string());
        dialogs_->Enqueue(Platform::ContentDialogResult::Primary); // answers a failure dialog, if any
        dialogs_->Shown.clear();
        messages_->Entries.clear();
        Run(vm.LoadResultsCommand);
    }
    // Writes the rows as a results file, as an edited one would be, and loads it.
    void LoadRows(ScanDuplicatesPageVM& vm, std::vector<Models::DuplicateResultItem> rows) {
        Models::DuplicateResultsSnapshot snapshot;
        snapshot.Items = std::move(rows);
        const auto path = files_.Path() / "edited.JQFR";
        Await(Tamsel::ZlibStorage::SaveAsync(path.string(), snapshot));
        Load(vm, path);
    }
    TempDir files_;
};

} // namespace Velmora::Tests
