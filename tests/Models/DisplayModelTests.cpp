#include "Models/FileContentModelToDisplay.h"
#include "Models/FolderContentModelToDisplay.h"
#include "Models/FolderModel.h"
#include "Models/MenuFlyoutItemModel.h"

#include <gtest/gtest.h>

#include <vector>

namespace Velmora::Tests {
namespace {

using namespace Velmora::Models;

TEST(DisplayModelTest, FreshModelsAreEmptyAndAFolderIncludesSubfolders) {
    FolderModel folder;
    EXPECT_TRUE(folder.IsDeepScanEnabled);
    EXPECT_FALSE(folder.Exclude);
    EXPECT_EQ(folder.Folder, nullptr);
    EXPECT_EQ(folder.ToString(), "");
    folder.FolderPath = "/home/u/Pictures";
    EXPECT_EQ(folder.ToString(), "/home/u/Pictures");

    MenuFlyoutItemModel entry;
    EXPECT_TRUE(entry.FolderPath.empty());
    EXPECT_EQ(entry.SortByFolderCommand, nullptr);
}

TEST(DisplayModelTest, HeaderRowsHaveNoTextAndFileRowsTheirPath) {
    FileContentModelToDisplay header;
    header.IsDuplicateSetCompleted = true;
    header.DuplicateSetCount = 1;
    EXPECT_EQ(header.ToString(), std::nullopt);
    FileContentModelToDisplay file;
    file.Path = "/data/a.txt";
    EXPECT_EQ(file.ToString(), "/data/a.txt");

    FolderContentModelToDisplay folderHeader;
    folderHeader.FolderSerialCount = 3;
    EXPECT_EQ(folderHeader.ToString(), std::nullopt);
    FolderContentModelToDisplay folderRow;
    folderRow.Path = "/data/empty";
    EXPECT_EQ(folderRow.ToString(), "/data/empty");
}

TEST(DisplayModelTest, FileCheckedNotifiesOnlyOnChange) {
    FileContentModelToDisplay row;
    std::vector<std::string> raised;
    row.PropertyChanged.Subscribe([&](Platform::ObservableObject*, const std::string& name) { raised.push_back(name); });
    row.SetFileChecked(true);
    row.SetFileChecked(true);
    row.SetFileChecked(false);
    EXPECT_EQ(raised, (std::vector<std::string>{"FileChecked", "FileChecked"}));
    EXPECT_FALSE(row.FileChecked());
}

} // namespace
} // namespace Velmora::Tests
