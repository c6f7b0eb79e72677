#include "PageHarness.h"
#include "Support/TestSupport.h"
#include "Shared/ScanDuplicatesPageVMBase.h"
#include "Views/Lists/EmptyFolderRowListModel.h"
#include "Views/Lists/FileRowListModel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace Velmora::Tests {
namespace {

using Models::FileContentModelToDisplay;
using Shared::FileRowList;
using Views::FileRowRoles;

std::shared_ptr<FileContentModelToDisplay> FileRow(const std::string& path) {
    auto row = std::make_shared<FileContentModelToDisplay>();
    row->SetPath(path);
    row->SetName(path);
    row->FileSize = 1536;
    return row;
}
std::shared_ptr<FileContentModelToDisplay> Header(int number) {
    auto row = std::make_shared<FileContentModelToDisplay>();
    row->IsDuplicateSetCompleted = true;
    row->DuplicateSetCount = number;
    return row;
}

class ListModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        PageHarness::Application();
        TestDispatcher();
    }
    Views::FileRowListModel model_;
    QAbstractItemModelTester tester_{&model_, QAbstractItemModelTester::FailureReportingMode::Fatal};
};

QString PathAt(const QAbstractItemModel& m, int row) { return m.data(m.index(row, 0), FileRowRoles::PathRole).toString(); }

TEST_F(ListModelTest, FollowsInsertRemoveAndResetOfTheCollection) {
    auto list = std::make_shared<FileRowList>(std::vector{Header(1), FileRow("/a"), FileRow("/b")});
    model_.SetCollection(list);
    ASSERT_EQ(model_.rowCount(), 3);
    EXPECT_EQ(model_.data(model_.index(0), FileRowRoles::TemplateRole), "SeparatorTemplate");
    EXPECT_EQ(model_.data(model_.index(1), FileRowRoles::TemplateRole), "DuplicateFileTemplate");

    list->Insert(1, FileRow("/x"));
    list->AddRange({FileRow("/y"), FileRow("/z")});
    list->RemoveAt(0);
    ASSERT_EQ(model_.rowCount(), 5);
    EXPECT_EQ(PathAt(model_, 0), "/x");
    EXPECT_EQ(PathAt(model_, 4), "/z");

    QSignalSpy reset(&model_, &QAbstractItemModel::modelReset);
    list->Reset({FileRow("/only")});
    EXPECT_EQ(reset.count(), 1);
    ASSERT_EQ(model_.rowCount(), 1);

    // A new collection replaces the old one, whose changes no longer reach the model.
    auto next = std::make_shared<FileRowList>();
    model_.SetCollection(next);
    list->Add(FileRow("/old"));
    EXPECT_EQ(model_.rowCount(), 0);
    EXPECT_EQ(model_.count(), 0);
}

TEST_F(ListModelTest, RowChangesOfOneTurnBecomeOneDataChanged) {
    std::vector<std::shared_ptr<FileContentModelToDisplay>> rows;
    for (int i = 0; i < 20000; ++i) rows.push_back(i % 4 == 0 ? Header(i / 4 + 1) : FileRow("/f" + std::to_string(i)));
    auto list = std::make_shared<FileRowList>(rows);
    model_.SetCollection(list);
    QSignalSpy changed(&model_, &QAbstractItemModel::dataChanged);

    for (auto& row : rows) row->SetFileChecked(true); // "select all"
    EXPECT_EQ(changed.count(), 0) << "merged until the dispatcher's next turn";
    TestDispatcher()->RunUntilIdle();
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed[0][0].value<QModelIndex>().row(), 0);
    EXPECT_EQ(changed[0][1].value<QModelIndex>().row(), 19999);
    EXPECT_EQ(changed[0][2].value<QList<int>>(), QList<int>{FileRowRoles::FileCheckedRole});

    // One row changed, then removed before the turn ends: nothing is reported for it.
    rows[5]->SetFileChecked(false);
    list->RemoveAt(5);
    changed.clear();
    TestDispatcher()->RunUntilIdle();
    EXPECT_EQ(changed.count(), 0);

    // A removed row's changes no longer reach the model, nor do those of a row it never showed.
    rows[5]->SetFileChecked(true);
    FileRow("/elsewhere")->SetFileChecked(true);
    TestDispatcher()->RunUntilIdle();
    EXPECT_EQ(changed.count(), 0);

    // A few rows: one signal from the first to the last of them, wherever they are.
    rows[9]->SetFileChecked(false);
    rows[7]->SetFileChecked(false);
    TestDispatcher()->RunUntilIdle();
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed[0][0].value<QModelIndex>().row(), 6) << "rows[7] moved up one when rows[5] left";
    EXPECT_EQ(changed[0][1].value<QModelIndex>().row(), 8);
}

TEST_F(ListModelTest, TheCheckBoxWritesBackAndOnlyTheCheckRoleIsWritable) {
    auto row = FileRow("/a");
    model_.SetCollection(std::make_shared<FileRowList>(std::vector{row}));
    EXPECT_TRUE(model_.setData(model_.index(0), true, FileRowRoles::FileCheckedRole));
    EXPECT_TRUE(row->FileChecked());
    EXPECT_FALSE(model_.setData(model_.index(0), "/b", FileRowRoles::PathRole));
    EXPECT_EQ(row->Path(), "/a");
    EXPECT_EQ(model_.data(model_.index(0), FileRowRoles::SizeTextRole), "2 KB");
}

TEST_F(ListModelTest, EmptyFolderRowsReportTheirCheckAtOnce) {
    Views::EmptyFolderRowListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    auto header = std::make_shared<Models::FolderContentModelToDisplay>();
    header->FolderSerialCount = 3;
    auto folder = std::make_shared<Models::FolderContentModelToDisplay>();
    folder->Path = "/e";
    model.SetCollection(std::make_shared<Platform::ObservableCollection<std::shared_ptr<Models::FolderContentModelToDisplay>>>(
        std::vector{header, folder}));
    EXPECT_EQ(model.data(model.index(0), Views::EmptyFolderRowRoles::TemplateRole), "SeparatorTemplate");
    EXPECT_EQ(model.data(model.index(1), Views::EmptyFolderRowRoles::TemplateRole), "EmptyFolderTemplate");
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    EXPECT_TRUE(model.setData(model.index(1), true, Views::EmptyFolderRowRoles::IsCheckedRole));
    EXPECT_TRUE(folder->IsChecked);
    EXPECT_EQ(changed.count(), 1);
}

} // namespace
} // namespace Velmora::Tests
