/*
 * Exercises the display row models and the compact storage under them. Equal texts are shared
 * through SharedTexts, CompactText holds a text's bytes, a path can be read as a folder part and a
 * last part, and RowBlocks packs the rows themselves. The tests hold that none of this changes
 * what a row gives back, and they compare addresses or count blocks where the sharing or packing
 * is the point.
 */
#include "Models/CompactText.h"
#include "Models/FileContentModelToDisplay.h"
#include "Models/FolderContentModelToDisplay.h"
#include "Models/FolderModel.h"
#include "Models/MenuFlyoutItemModel.h"
#include "Models/RowBlocks.h"
#include "Models/SharedText.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace Velmora::Tests {
namespace {

using namespace Velmora::Models;

TEST(DisplayModelTest, SharedTextsHoldEachTextOnceAndReadLikeOptionalTexts) {
    SharedTexts texts;
    const auto a = texts.Of(std::string("token-1"));
    const auto b = texts.Of(std::string("token-1"));
    const auto c = texts.Of(std::string("token-2"));
    // Addresses are compared, as equal content alone would also hold for two copies.
    EXPECT_EQ(&*a, &*b) << "one copy for equal texts";
    EXPECT_NE(&*a, &*c);
    EXPECT_EQ(a, "token-1");
    EXPECT_EQ(a, std::optional<std::string>("token-1"));
    EXPECT_FALSE(texts.Of(std::nullopt).has_value());
    EXPECT_EQ(texts.Of(std::nullopt), std::optional<std::string>());
    EXPECT_EQ(std::optional<std::string>(c), std::optional<std::string>("token-2"));
    EXPECT_EQ(SharedText().value_or("none"), "none");
    // Thousands of different texts: each is still kept and read back whole.
    std::vector<SharedText> many;
    // The first handles must survive the growth caused by the later ones, so they are read back
    // only when all 10000 exist.
    for (int i = 0; i < 10000; ++i) many.push_back(texts.Of("date " + std::to_string(i)));
    for (int i = 0; i < 10000; ++i) EXPECT_EQ(*many[static_cast<std::size_t>(i)], "date " + std::to_string(i));
    // Assigned like the optional text it stands for.
    FileContentModelToDisplay row;
    row.AccessKey = std::optional<std::string>("k");
    row.CreatedDate = std::string("March 05, 2024 - 02:07 PM");
    EXPECT_EQ(row.AccessKey, "k");
    row.AccessKey = std::nullopt;
    EXPECT_FALSE(row.AccessKey);
}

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
    file.SetPath("/data/a.txt");
    EXPECT_EQ(file.ToString(), "/data/a.txt");

    FolderContentModelToDisplay folderHeader;
    folderHeader.FolderSerialCount = 3;
    EXPECT_EQ(folderHeader.ToString(), std::nullopt);
    FolderContentModelToDisplay folderRow;
    folderRow.Path = "/data/empty";
    EXPECT_EQ(folderRow.ToString(), "/data/empty");
}

TEST(DisplayModelTest, ARowGivesBackThePathAndNameItWasGivenWithTheFolderPartShared) {
    struct Case {
        std::optional<std::string> Path;
        std::optional<std::string> Name;
    };
    // A name cannot simply be taken from the path: b.jpg differs from the last part, and an unset
    // name must stay unset instead of turning into a.jpg. An empty text and no text are different
    // results as well.
    const Case cases[] = {
        {"/data/photos/a.jpg", "a.jpg"},
        {"/data/photos/a.jpg", "b.jpg"},        // a name other than the path's last part
        {"/data/photos/a.jpg", std::nullopt},   // a record without a name
        {std::nullopt, "a.jpg"},
        {"a.jpg", "a.jpg"},                     // no folder part
        {"/a.jpg", "a.jpg"},
        {"/data//photos/", ""},                 // ends with '/': an empty last part
        {"", ""},
        {"/data/photos/a long name of more than fifteen bytes.jpg", "a long name of more than fifteen bytes.jpg"},
        {"/data/file0094090.jpg", "file0094090.jpg"},   // 15 bytes: the longest held in place
        {"/data/file00940901.jpg", "file00940901.jpg"}, // 16 bytes
        {"/d/\xe6\x97\xa5\xe6\x9c\xac.txt", "\xe6\x97\xa5\xe6\x9c\xac.txt"},
    };
    SharedTexts folders;
    for (const auto& c : cases) {
        FileContentModelToDisplay row;
        row.SetPath(c.Path, &folders);
        row.SetName(c.Name);
        EXPECT_EQ(row.Path(), c.Path);
        EXPECT_EQ(row.Name(), c.Name) << c.Path.value_or("(none)");
        EXPECT_EQ(row.ToString(), c.Path);
        EXPECT_EQ(row.HasPath(), c.Path.has_value());
        // A new path keeps the name; the name set first is kept too.
        row.SetPath("/other/place/z.bin");
        EXPECT_EQ(row.Name(), c.Name);
        // The reverse order, and without shared folder texts: the name arrives while there is no
        // path it could be matched with.
        FileContentModelToDisplay named;
        named.SetName(c.Name);
        named.SetPath(c.Path);
        EXPECT_EQ(named.Name(), c.Name);
        EXPECT_EQ(named.Path(), c.Path);
    }
    FileContentModelToDisplay a, b;
    a.SetPath("/data/photos/a.jpg", &folders);
    b.SetPath("/data/photos/b.jpg", &folders);
    // The pointers must be the same; two equal folder texts would not show the sharing.
    EXPECT_EQ(a.PathFolderPart().data(), b.PathFolderPart().data()) << "one folder text for both rows";
    EXPECT_EQ(b.PathLastPart(), "b.jpg");
}

TEST(DisplayModelTest, CompactTextsKeepTheirBytesWhenCopiedMovedAndAssigned) {
    // The lengths surround the step from 15 to 16 bytes, where a text no longer fits in place.
    for (const std::size_t length : {0u, 1u, 14u, 15u, 16u, 300u}) {
        std::string text;
        // Puts a zero byte at positions 3, 10, 17 and so on: code that stopped at the first one
        // would keep 3 of 14 bytes.
        for (std::size_t i = 0; i < length; ++i) text += static_cast<char>(i % 7 == 3 ? '\0' : 'a' + i % 26);
        CompactText original(text);
        EXPECT_EQ(original.View(), text) << length;
        CompactText copy(original);
        CompactText moved(std::move(copy));
        EXPECT_EQ(moved.View(), text) << length;
        // Read after the move on purpose: this type promises an empty source, which C++ does not
        // promise for moved-from objects in general.
        EXPECT_TRUE(copy.empty()) << "a moved-from text is empty";
        CompactText assigned("x");
        assigned = original;
        EXPECT_EQ(assigned.View(), text) << length;
        assigned = CompactText(std::string(40, 'y')); // a held block is given up for another
        EXPECT_EQ(assigned.View(), std::string(40, 'y'));
        EXPECT_EQ(original.View(), text) << "the original is untouched";
    }
}

TEST(DisplayModelTest, FileCheckedNotifiesOnlyOnChange) {
    FileContentModelToDisplay row, other;
    std::vector<std::string> raised;
    // One event serves all rows, so the handler tells them apart by sender. It captures locals by
    // reference and must be unsubscribed before they go out of scope.
    const auto token = FileContentModelToDisplay::PropertyChanged().Subscribe(
        [&](const FileContentModelToDisplay* sender, const std::string& name) { raised.push_back(sender == &row ? name : "other"); });
    row.SetFileChecked(true);
    row.SetFileChecked(true);
    other.SetFileChecked(true);
    row.SetFileChecked(false);
    FileContentModelToDisplay::PropertyChanged().Unsubscribe(token);
    // Four calls but three notifications: the second true changes nothing and raises nothing.
    EXPECT_EQ(raised, (std::vector<std::string>{"FileChecked", "other", "FileChecked"}));
    EXPECT_FALSE(row.FileChecked());
}

TEST(DisplayModelTest, RowsMadeInBlocksArePackedAndOutliveTheirMakerWhereverTheyAreDropped) {
    constexpr int Rows = 30000;
    std::vector<std::shared_ptr<FileContentModelToDisplay>> rows;
    {
        // Destroyed at the end of this scope while rows made from it are still in use, so their
        // memory must not depend on this object.
        RowBlocks blocks;
        for (int i = 0; i < Rows; ++i) {
            auto row = MakeRowIn<FileContentModelToDisplay>(blocks);
            row->FileSize = static_cast<std::uint64_t>(i);
            // The last part is longer than fifteen bytes, so it does not fit in place and its
            // storage has to be released with the row.
            row->SetPath("/data/folder " + std::to_string(i % 7) + "/a file name longer than fifteen " + std::to_string(i));
            rows.push_back(std::move(row));
            // The element before the last is the one made with i - 1: at i = 2 row 1 goes, at i =
            // 5 row 4. Of 30000 rows, 20000 remain.
            if (i % 3 == 2) rows.erase(rows.end() - 2); // some go while others are made
        }
        // A row takes its own size and its count's (two numbers and a table pointer), no more.
        EXPECT_LE(blocks.BlockCount(), Rows * (sizeof(FileContentModelToDisplay) + 16) / RowBlocks::BlockBytes + 1);
    }
    // The maker is gone: half the rows go on another thread, the rest stay whole.
    const auto half = static_cast<std::ptrdiff_t>(rows.size() / 2);
    std::vector<std::shared_ptr<FileContentModelToDisplay>> elsewhere(rows.begin(), rows.begin() + half);
    // Until the originals are erased, they share ownership with the copies in elsewhere.
    // Afterwards the thread holds the last references, so the rows are destroyed there, and join
    // waits for that.
    rows.erase(rows.begin(), rows.begin() + half);
    std::thread([dropped = std::move(elsewhere)]() mutable { dropped.clear(); }).join();
    for (const auto& row : rows) {
        // FileSize carries the row's number, from which the expected path is rebuilt.
        const auto i = static_cast<int>(row->FileSize);
        ASSERT_NE(i % 3, 1) << "the dropped rows are gone";
        EXPECT_EQ(row->Path(), "/data/folder " + std::to_string(i % 7) + "/a file name longer than fifteen " + std::to_string(i));
        // Packing must not break the alignment the row type needs.
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(row.get()) % alignof(FileContentModelToDisplay), 0u);
    }
    // The last rows give their blocks back (a leak or a double free shows under a checker).
    rows.clear();
}

} // namespace
} // namespace Velmora::Tests
