/*
 * Checks the file, folder and link services against a scripted picker host and a scripted
 * launcher, so no real dialog or program is involved. SetUp installs both, and a test queues the
 * paths the pickers are to return before it calls a service. A service call hands back a task;
 * Finish runs the test dispatcher and then takes the task's result. The scripted objects record
 * the options and targets they are given, and the tests assert on those records as well as on the
 * returned storage items.
 */
#include "Platform/Launcher.h"
#include "Platform/Pickers.h"
#include "Support/ScriptedLauncher.h"
#include "Support/ScriptedPickerHost.h"
#include "Support/TestSupport.h"
#include "Tamsel/CoreWebService.h"
#include "Tamsel/FileService.h"
#include "Tamsel/FolderService.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace Velmora::Tests {
namespace {

using Tamsel::CoreWebService;
using Tamsel::FileService;
using Tamsel::FolderService;

class PickerAndLauncherTest : public ::testing::Test {
protected:
    void SetUp() override {
        dispatcher_ = TestDispatcher();
        pickers_ = ScriptedPickerHost::Install();
        launcher_ = ScriptedLauncher::Install();
    }
    void TearDown() override {
        // Queued work runs while the scripted host and launcher are still current; clearing them
        // first would leave a late continuation without them.
        dispatcher_->RunUntilIdle();
        Platform::Pickers::SetCurrent(nullptr);
        Platform::Launcher::SetCurrent(nullptr);
    }
    template <typename T>
    T Finish(Platform::Task<T>& task) {
        dispatcher_->RunUntilIdle();
        // EXPECT, not ASSERT: a fatal assertion returns without a value, which a function
        // returning T does not allow.
        EXPECT_TRUE(task.IsCompleted());
        return task.Result();
    }
    std::shared_ptr<Platform::ManualDispatcher> dispatcher_;
    std::shared_ptr<ScriptedPickerHost> pickers_;
    std::shared_ptr<ScriptedLauncher> launcher_;
    TempDir dir_;
};

TEST_F(PickerAndLauncherTest, CancelledPickersYieldNull) {
    // Nothing is enqueued in this test, which the scripted host takes as a cancel for each of the
    // three pickers.
    auto file = FileService::GetSingleFileAsync(".JQFR");
    EXPECT_EQ(Finish(file), nullptr);
    auto save = FileService::SelectFileToSave(".JQP", "JQPSettings", "JQP");
    EXPECT_EQ(Finish(save), nullptr);
    auto folder = FolderService::GetSingleFolderAsync();
    EXPECT_EQ(Finish(folder), nullptr);
}

TEST_F(PickerAndLauncherTest, PickersOfferTheirOptionsAndReturnStorageItems) {
    const auto existing = dir_.Write("scan.JQFR", "saved results");
    pickers_->Enqueue(existing.string());
    auto file = FileService::GetSingleFileAsync(".JQFR");
    auto picked = Finish(file);
    ASSERT_NE(picked, nullptr);
    EXPECT_EQ(picked->Path(), existing.string());
    ASSERT_EQ(pickers_->OpenPickers.size(), 1u);
    EXPECT_EQ(pickers_->OpenPickers[0].FileTypeFilter, std::vector<std::string>{".JQFR"});

    pickers_->Enqueue(dir_.Str());
    auto folder = FolderService::GetSingleFolderAsync();
    auto pickedFolder = Finish(folder);
    ASSERT_NE(pickedFolder, nullptr);
    EXPECT_EQ(pickedFolder->Path(), dir_.Str());
    ASSERT_EQ(pickers_->FolderPickers.size(), 1u);
    EXPECT_EQ(pickers_->FolderPickers[0].SuggestedStartLocation, Platform::PickerLocation::DocumentsLibrary);
    EXPECT_EQ(pickers_->FolderPickers[0].FileTypeFilter, std::vector<std::string>{"*"});
}

TEST_F(PickerAndLauncherTest, SavePickerProposesNameTypeAndExtensionAndCreatesNothing) {
    const auto replaced = dir_.Write("JQPSettings.JQP", "previous backup");
    const auto fresh = dir_.Path() / "New.JQP";
    // Answers are used in the order they are queued: the first save below gets the existing file,
    // the second the new name.
    pickers_->Enqueue(replaced.string());
    pickers_->Enqueue(fresh.string());

    auto first = FileService::SelectFileToSave(".JQP", "JQPSettings", "JQP");
    auto chosen = Finish(first);
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(chosen->Path(), replaced.string());
    EXPECT_EQ(ReadFile(replaced), "previous backup"); // picking writes nothing

    // A new name is not created by the picking: the save creates it, and reports when it cannot.
    auto second = FileService::SelectFileToSave(".JQP", "JQPSettings", "JQP", "Back up settings");
    auto created = Finish(second);
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->Path(), fresh.string());
    EXPECT_FALSE(std::filesystem::exists(fresh));
    EXPECT_EQ(pickers_->SavePickers.at(1).Title, "Back up settings");

    const auto& options = pickers_->SavePickers.at(0);
    EXPECT_EQ(options.SuggestedFileName, "JQPSettings");
    EXPECT_EQ(options.DefaultFileExtension, ".JQP");
    // The third argument becomes the label of the choice and the first its only extension, which
    // is also the default extension above.
    ASSERT_EQ(options.FileTypeChoices.size(), 1u);
    EXPECT_EQ(options.FileTypeChoices[0].first, "JQP");
    EXPECT_EQ(options.FileTypeChoices[0].second, std::vector<std::string>{".JQP"});
}

TEST_F(PickerAndLauncherTest, LaunchesGoToTheLauncherWithTheirTargets) {
    const auto path = dir_.Write("a/photo.jpg", "x");
    auto file = Platform::Storage::StorageFile::GetFileFromPathAsync(path.string());
    auto storageFile = Finish(file);
    auto folderTask = Platform::Storage::StorageFolder::GetFolderFromPathAsync((dir_.Path() / "a").string());
    auto folder = Finish(folderTask);

    // Nothing is awaited here; the Finish calls that follow run the dispatcher, so work left
    // queued by this call is done before the requests are counted.
    FileService::LaunchFile(storageFile);
    auto open = FolderService::LaunchFolderInExplorer(folder);
    Finish(open);
    auto select = FolderService::LaunchFolderAndSelectFileAsync(folder, storageFile);
    Finish(select);
    auto web = CoreWebService::LaunchUrlFromBrowser("https://example.org/guide?x=1&y=2");
    Finish(web);

    // Requests are kept in call order: file, plain folder, folder with a selected file, link. The
    // link must arrive with its query unchanged.
    ASSERT_EQ(launcher_->Requests.size(), 4u);
    EXPECT_EQ(launcher_->Requests[0].Kind, "file");
    EXPECT_EQ(launcher_->Requests[0].Target, path.string());
    EXPECT_EQ(launcher_->Requests[1].Kind, "folder");
    EXPECT_TRUE(launcher_->Requests[1].ItemsToSelect.empty());
    EXPECT_EQ(launcher_->Requests[2].Target, folder->Path());
    EXPECT_EQ(launcher_->Requests[2].ItemsToSelect, std::vector<std::string>{path.string()});
    EXPECT_EQ(launcher_->Requests[3].Target, "https://example.org/guide?x=1&y=2");
}

TEST_F(PickerAndLauncherTest, ANonAbsoluteLinkFailsThroughTheTask) {
    for (const char* url : {"", "www.example.org", "relative/path", "http://exa mple.org"}) {
        // The call stands outside EXPECT_THROW: an exception thrown here would fail the test,
        // because a bad link has to be reported by Result().
        auto task = CoreWebService::LaunchUrlFromBrowser(url);
        dispatcher_->RunUntilIdle();
        ASSERT_TRUE(task.IsCompleted());
        EXPECT_THROW(task.Result(), std::invalid_argument) << url;
    }
    EXPECT_TRUE(launcher_->Requests.empty());
}

} // namespace
} // namespace Velmora::Tests
