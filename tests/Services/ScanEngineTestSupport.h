#pragma once
// What the engine's scan tests stand on: the manual dispatcher, a private data folder, a log
// file, a migrated database behind the store services and a tree of files to scan.
#include "Models/FolderModel.h"
#include "Platform/Async/ManualDispatcher.h"
#include "Platform/Log.h"
#include "Platform/Mvvm/ServiceCollection.h"
#include "Platform/Storage/FutureAccessList.h"
#include "Platform/Storage/StorageFolder.h"
#include "Services/DBContextService.h"
#include "Support/StoreServices.h"
#include "Support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace Velmora::Tests {

class ScanEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        dispatcher_ = TestDispatcher();
        data_ = std::make_unique<ScopedDataDir>();
        Platform::Log::Configure((logDir_.Path() / "log.txt").string(), 1 << 24);
        db_ = std::make_shared<Services::DBContextService>();
        db_->MigrateDB();
        RegisterStoreServices(db_);
    }
    void TearDown() override {
        Platform::Log::Shutdown();
        Platform::Ioc::Default().ResetForTests();
    }

    // A chosen folder as the page hands it over: opened, with its folder-access token.
    static Models::FolderModel Folder(const std::filesystem::path& path, bool deep = true) {
        Models::FolderModel m;
        m.FolderPath = path.string();
        m.Folder = Await(Platform::Storage::StorageFolder::GetFolderFromPathAsync(path.string()));
        m.FolderToken = Platform::Storage::FutureAccessList::Add(m.Folder);
        m.IsDeepScanEnabled = deep;
        return m;
    }
    std::vector<std::string> LogLines() const { return ReadLines(logDir_.Path() / "log.txt"); }

    std::shared_ptr<Platform::ManualDispatcher> dispatcher_;
    std::unique_ptr<ScopedDataDir> data_;
    TempDir logDir_;
    TempDir tree_;
    std::shared_ptr<Services::DBContextService> db_;
};

} // namespace Velmora::Tests
