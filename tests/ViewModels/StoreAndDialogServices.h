#pragma once
#include "Interfaces/ICustomExtensionContextService.h"
#include "Interfaces/IExcludeFolderContextService.h"
#include "Interfaces/IFileStorageContextService.h"
#include "Interfaces/IFolderStorageContextService.h"
#include "Interfaces/IJQSettingsContextService.h"
#include "Interfaces/IMessageDialogService.h"
#include "Interfaces/IScanService.h"
#include "Platform/Async/FireAndForget.h"
#include "Platform/Launcher.h"
#include "Platform/Log.h"
#include "Platform/Pickers.h"
#include "Platform/Mvvm/Messenger.h"
#include "Platform/Mvvm/ServiceCollection.h"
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

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace Velmora::Tests {

// Records the scan-state messages sent through the application messenger.
class ScanStateLog : public Platform::IRecipient<Shared::AppMessenger> {
public:
    void Receive(const Shared::AppMessenger& m) override { States.push_back(m.ScanInProgress); }
    std::vector<bool> States;
};

// The program's services over a fresh migrated database in a private data folder (which also
// holds the log), the scripted dialog, picker and launcher hosts and a record of unhandled
// failures: the base of the view-model and page test fixtures.
class PageServicesTest : public ::testing::Test {
protected:
    void SetUp() override {
        dispatcher_ = TestDispatcher();
        data_ = std::make_unique<ScopedDataDir>();
        // The program's own log file in the local data folder.
        Platform::Log::Configure(LogPath().string(), 1 << 24);
        db_ = std::make_shared<Services::DBContextService>();
        db_->MigrateDB();
        RegisterStoreServices(db_);
        dialogs_ = ScriptedDialogHost::Install();
        pickers_ = ScriptedPickerHost::Install();
        launcher_ = ScriptedLauncher::Install();
        states_ = std::make_shared<ScanStateLog>();
        Platform::WeakReferenceMessenger::Default().Register<Shared::AppMessenger>(states_);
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

    std::filesystem::path LogPath() const { return data_->Dir().Path() / "JQLog.txt"; }
    std::vector<std::string> LogLines() const { return ReadLines(LogPath()); }
    // The log lines that contain the text.
    std::vector<std::string> LogLinesWith(const std::string& text) const {
        std::vector<std::string> found;
        for (auto& line : LogLines())
            if (line.find(text) != std::string::npos) found.push_back(line);
        return found;
    }
    void Run() { dispatcher_->RunUntilIdle(); }

    std::shared_ptr<Platform::ManualDispatcher> dispatcher_;
    std::unique_ptr<ScopedDataDir> data_;
    TempDir tree_;
    std::shared_ptr<Services::DBContextService> db_;
    std::shared_ptr<ScriptedDialogHost> dialogs_;
    std::shared_ptr<ScriptedPickerHost> pickers_;
    std::shared_ptr<ScriptedLauncher> launcher_;
    std::shared_ptr<ScanStateLog> states_;
    std::vector<std::exception_ptr> unhandled_;
};

} // namespace Velmora::Tests
