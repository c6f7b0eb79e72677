/*
 * Checks how the list models mirror an observable collection to Qt's model interface: which
 * signals a change raises, which roles can be read and written, and when a change inside a row is
 * reported. Rows are shared pointers, so a test keeps its own handle, changes a row through it and
 * watches the model's answer in a QSignalSpy. File rows gather their changes until the
 * dispatcher's next turn, so nothing is reported before RunUntilIdle, while empty-folder rows
 * report at once. Each model also has a QAbstractItemModelTester in Fatal mode, which ends the run
 * when a signal and the row count disagree.
 */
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

// The path doubles as the name. The size of 1536 bytes is one and a half KB, which the size text
// test expects to read as "2 KB".
std::shared_ptr<FileContentModelToDisplay> FileRow(const std::string& path) {
    auto row = std::make_shared<FileContentModelToDisplay>();
    row->SetPath(path);
    row->SetName(path);
    row->FileSize = 1536;
    return row;
}
// A row with the completed flag set is what the model reports as "SeparatorTemplate"; it has no
// path of its own.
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
    // Declared after model_ because it takes its address: members are destroyed in reverse order,
    // so the tester goes first.
    QAbstractItemModelTester tester_{&model_, QAbstractItemModelTester::FailureReportingMode::Fatal};
};

QString PathAt(const QAbstractItemModel& m, int row) { return m.data(m.index(row, 0), FileRowRoles::PathRole).toString(); }

TEST_F(ListModelTest, FollowsInsertRemoveAndResetOfTheCollection) {
    auto list = std::make_shared<FileRowList>(std::vector{Header(1), FileRow("/a"), FileRow("/b")});
    model_.SetCollection(list);
    ASSERT_EQ(model_.rowCount(), 3);
    EXPECT_EQ(model_.data(model_.index(0), FileRowRoles::TemplateRole), "SeparatorTemplate");
    EXPECT_EQ(model_.data(model_.index(1), FileRowRoles::TemplateRole), "DuplicateFileTemplate");

    // From [header, /a, /b] the three steps give [header, /x, /a, /b], then /y and /z at the end,
    // then the header leaves: /x, /a, /b, /y, /z.
    list->Insert(1, FileRow("/x"));
    list->AddRange({FileRow("/y"), FileRow("/z")});
    list->RemoveAt(0);
    ASSERT_EQ(model_.rowCount(), 5);
    EXPECT_EQ(PathAt(model_, 0), "/x");
    EXPECT_EQ(PathAt(model_, 4), "/z");

    // Made only now, so the count below covers the Reset alone and not the SetCollection above.
    QSignalSpy reset(&model_, &QAbstractItemModel::modelReset);
    list->Reset({FileRow("/only")});
    EXPECT_EQ(reset.count(), 1);
    ASSERT_EQ(model_.rowCount(), 1);

    // A new collection replaces the old one, whose changes no longer reach the model.
    auto next = std::make_shared<FileRowList>();
    // The test still holds the old list, so the Add below really changes a live collection that
    // the model has let go.
    model_.SetCollection(next);
    list->Add(FileRow("/old"));
    EXPECT_EQ(model_.rowCount(), 0);
    EXPECT_EQ(model_.count(), 0);
}

// A view destroys every delegate at a reset but parks removed ones for reuse: only a change
// from rows to other rows resets; emptying is a removal and filling from empty an insertion,
// whether by a new collection or by the collection's own Clear or Reset.
TEST_F(ListModelTest, OnlyRowsReplacedByOtherRowsResetTheModel) {
    // resets is a number of signals, but removed and inserted are numbers of rows, which must
    // arrive in a single signal.
    struct Case {
        const char* what;
        int before, after;
        bool newCollection;
        int resets, removed, inserted;
    };
    const Case cases[] = {
        {"new collection, rows -> rows", 3, 2, true, 1, 0, 0},   {"new collection, rows -> none", 3, 0, true, 0, 3, 0},
        {"new collection, none -> rows", 0, 2, true, 0, 0, 2},   {"new collection, none -> none", 0, 0, true, 0, 0, 0},
        {"Reset, rows -> rows", 3, 2, false, 1, 0, 0},           {"Clear, rows -> none", 3, 0, false, 0, 3, 0},
        {"Reset, none -> rows", 0, 2, false, 0, 0, 2},           {"Clear, none -> none", 0, 0, false, 0, 0, 0},
    };
    // Names end in the row's index, so two new rows are "/new0" and "/new1" and the last one can
    // be checked by its number.
    auto rows = [](int n, const std::string& prefix) {
        std::vector<std::shared_ptr<FileContentModelToDisplay>> made;
        for (int i = 0; i < n; ++i) made.push_back(FileRow(prefix + std::to_string(i)));
        return made;
    };
    for (const auto& c : cases) {
        Views::FileRowListModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
        // The first fill happens before the spies exist, so they see only the change under test.
        auto list = std::make_shared<FileRowList>(rows(c.before, "/old"));
        model.SetCollection(list);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy count(&model, &Views::ObservableListModelBase::countChanged);
        // The collection the model should be following after the change: the old one, unless a new
        // one takes its place.
        auto shown = list;
        if (c.newCollection) {
            shown = std::make_shared<FileRowList>(rows(c.after, "/new"));
            model.SetCollection(shown);
        } else if (c.after == 0) {
            list->Clear();
        } else {
            list->Reset(rows(c.after, "/new"));
        }
        EXPECT_EQ(reset.count(), c.resets) << c.what;
        // An assertion rather than an expectation, as the first recorded signal is indexed below
        // and must exist.
        ASSERT_EQ(removed.count(), c.removed > 0 ? 1 : 0) << c.what;
        ASSERT_EQ(inserted.count(), c.inserted > 0 ? 1 : 0) << c.what;
        if (c.removed > 0) {
            // The signal carries the parent, the first and the last row, both ends included:
            // removing three rows gives 0 and 2, and 2 - 0 + 1 = 3.
            EXPECT_EQ(removed[0][2].toInt() - removed[0][1].toInt() + 1, c.removed) << c.what;
        }
        if (c.inserted > 0) {
            EXPECT_EQ(inserted[0][2].toInt() - inserted[0][1].toInt() + 1, c.inserted) << c.what;
        }
        // The count is announced once per change, however many rows it moves. Only the none ->
        // none cases expect silence, since there before equals after and no reset takes place.
        EXPECT_EQ(count.count(), c.before == c.after && c.resets == 0 ? 0 : 1) << c.what;
        ASSERT_EQ(model.rowCount(), c.after) << c.what;
        if (c.after > 0) {
            EXPECT_EQ(PathAt(model, c.after - 1), QStringLiteral("/new%1").arg(c.after - 1)) << c.what;
        }
        // The rows shown are watched, and only they.
        shown->Add(FileRow("/later"));
        EXPECT_EQ(model.rowCount(), c.after + 1) << c.what;
        if (c.newCollection) {
            list->Add(FileRow("/gone"));
            EXPECT_EQ(model.rowCount(), c.after + 1) << c.what;
        }
    }
}

TEST_F(ListModelTest, RowChangesOfOneTurnBecomeOneDataChanged) {
    std::vector<std::shared_ptr<FileContentModelToDisplay>> rows;
    // Every fourth row is a header: row 0 gets number 1, row 4 number 2 and row 19996 number 5000.
    // Rows 5, 7 and 9, used below, are therefore file rows.
    for (int i = 0; i < 20000; ++i) rows.push_back(i % 4 == 0 ? Header(i / 4 + 1) : FileRow("/f" + std::to_string(i)));
    auto list = std::make_shared<FileRowList>(rows);
    model_.SetCollection(list);
    QSignalSpy changed(&model_, &QAbstractItemModel::dataChanged);

    for (auto& row : rows) row->SetFileChecked(true); // "select all"
    EXPECT_EQ(changed.count(), 0) << "merged until the dispatcher's next turn";
    TestDispatcher()->RunUntilIdle();
    ASSERT_EQ(changed.count(), 1);
    // The headers were checked too, so the span starts at the header in row 0 and ends at the file
    // in row 19999.
    EXPECT_EQ(changed[0][0].value<QModelIndex>().row(), 0);
    EXPECT_EQ(changed[0][1].value<QModelIndex>().row(), 19999);
    // Only the check role is named, so a view need not read the other roles of 20000 rows again.
    EXPECT_EQ(changed[0][2].value<QList<int>>(), QList<int>{FileRowRoles::FileCheckedRole});

    // One row changed, then removed before the turn ends: nothing is reported for it.
    rows[5]->SetFileChecked(false);
    list->RemoveAt(5);
    // The spy still holds the signal of the select-all, so it is emptied before the turn runs.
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
    // Changed after rows[9] although it stands before it: the reported span must follow the
    // positions and not the order of the changes.
    rows[7]->SetFileChecked(false);
    TestDispatcher()->RunUntilIdle();
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed[0][0].value<QModelIndex>().row(), 6) << "rows[7] moved up one when rows[5] left";
    EXPECT_EQ(changed[0][1].value<QModelIndex>().row(), 8);
}

TEST_F(ListModelTest, TheCheckBoxWritesBackAndOnlyTheCheckRoleIsWritable) {
    auto row = FileRow("/a");
    model_.SetCollection(std::make_shared<FileRowList>(std::vector{row}));
    // The write goes through to the shared row itself, so the test's own handle sees it.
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
    // This row has a count and no path, the next a path and no count; the model must give them
    // different templates.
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
    // Counted without running the dispatcher, unlike the file rows, whose signal waits for its
    // next turn.
    EXPECT_EQ(changed.count(), 1);
}

} // namespace
} // namespace Velmora::Tests
