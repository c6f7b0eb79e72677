#include "Platform/Log.h"
#include "Platform/Storage/StorageFolder.h"
#include "Services/DBContextService.h"
#include "Services/ScanService.h"
#include "Support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

using namespace Velmora;
using Platform::Storage::StorageFolder;
namespace fs = std::filesystem;

namespace {

// Chosen folders that overlap (one inside another, or the same folder through a link) reach
// the same empty folder twice; it is stored once, under the chosen folder that came first.
TEST(EmptyFolderWalkTest, AFolderReachedUnderTwoChosenFoldersIsStoredOnce) {
    Tests::TestDispatcher();
    Tests::ScopedDataDir data;
    Tests::TempDir tree;
    auto db = std::make_shared<Services::DBContextService>();
    db->MigrateDB();
    tree.MakeDir("A/C/D");
    tree.MakeDir("A/E");
    fs::create_directory_symlink(tree.Path() / "A" / "C", tree.Path() / "link");
    Services::ScanService scan;
    scan.InitializeForEmptyFolderScan(db);
    std::vector<std::shared_ptr<StorageFolder>> folders;
    for (auto n : {"A", "A/C", "link"})
        folders.push_back(Tests::Await(StorageFolder::GetFolderFromPathAsync((tree.Path() / n).string())));
    Tests::Await(scan.GetAllFoldersDeep(folders));
    std::vector<std::string> paths;
    for (auto& f : db->GetFolderContentModels()) paths.push_back(*f.Path);
    std::sort(paths.begin(), paths.end());
    EXPECT_EQ(paths, (std::vector<std::string>{(tree.Path() / "A/C/D").string(), (tree.Path() / "A/E").string()}));
}

// Enough empty folders under one chosen folder that their set grows several times: each is
// stored once, none lost.
TEST(EmptyFolderWalkTest, EveryOneOfManyEmptyFoldersIsStoredOnce) {
    Tests::TestDispatcher();
    Tests::ScopedDataDir data;
    Tests::TempDir tree;
    auto db = std::make_shared<Services::DBContextService>();
    db->MigrateDB();
    std::vector<std::string> expected;
    for (int i = 0; i < 1500; ++i) {
        const auto name = "A/e" + std::to_string(10000 + i);
        tree.MakeDir(name);
        expected.push_back((tree.Path() / name).string());
    }
    Services::ScanService scan;
    scan.InitializeForEmptyFolderScan(db);
    Tests::Await(scan.GetAllFoldersDeep({Tests::Await(StorageFolder::GetFolderFromPathAsync((tree.Path() / "A").string()))}));
    std::vector<std::string> paths;
    for (auto& f : db->GetFolderContentModels()) paths.push_back(*f.Path);
    std::sort(paths.begin(), paths.end());
    EXPECT_EQ(paths, expected);
}

} // namespace
