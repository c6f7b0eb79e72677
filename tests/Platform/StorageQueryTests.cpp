/*
 * Runs file queries over a small tree of sparse files and compares the paths found, in order, with
 * the expected lists. The fixture builds the tree anew for each of its tests; Options prepares a
 * query and Run executes it, checks the count against the files and returns paths relative to the
 * root. A filter text is parsed when the query is created, and the first read walks the tree and
 * keeps the result for later pages. The tests on unreadable folders also read the log, and the
 * last two work on the filter language, one of them purely on parsed text.
 */
#include "Platform/Log.h"
#include "Platform/Storage/QueryFilter.h"
#include "Platform/Storage/QueryOptions.h"
#include "Platform/Storage/StorageErrors.h"
#include "Platform/Storage/StorageFile.h"
#include "Platform/Storage/StorageFileQueryResult.h"
#include "Platform/Storage/StorageFolder.h"
#include "Shared/Constants.h"
#include "Shared/Utility.h"
#include "StorageTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace Velmora::Platform;
using namespace Velmora::Platform::Storage;
using namespace Velmora::Tests;
namespace Constants = Velmora::Shared::Constants;
using Velmora::Shared::Utility;
namespace fs = std::filesystem;

namespace {

// A file of the given size without writing its bytes (sparse).
void Sized(const TempDir& dir, const std::string& relative, std::uintmax_t size) {
    // The file has to exist before it can be resized. Growing it changes the reported size without
    // writing data, which lets the tree hold a file of 250,000,000 bytes cheaply.
    auto path = dir.Write(relative, "");
    fs::resize_file(path, size);
}

// root/
//   a.jpg 9000, b.JPG 10, c.txt 100, link.jpg -> a.jpg, loop -> root
//   excluded/h.jpg 0, excluded/nested/i.jpg 9000
//   sub/d.png 2000000, sub/e.jpg 1048576, sub/deeper/f.gif 60000000
//   sub2/g.jpeg 300000000, we"ird/q.jpg 52428800
class QueryTree : public ::testing::Test {
protected:
    void SetUp() override {
        TestDispatcher();
        Sized(dir, "root/a.jpg", 9000);
        Sized(dir, "root/b.JPG", 10);
        Sized(dir, "root/c.txt", 100);
        Sized(dir, "root/excluded/h.jpg", 0);
        Sized(dir, "root/excluded/nested/i.jpg", 9000);
        Sized(dir, "root/sub/d.png", 2000000);
        Sized(dir, "root/sub/e.jpg", 1048576);
        Sized(dir, "root/sub/deeper/f.gif", 60000000);
        Sized(dir, "root/sub2/g.jpeg", 250000000);
        Sized(dir, "root/we\"ird/q.jpg", 52428800);
        // Both links are traps: link.jpg has a wanted extension and would appear as an additional
        // file, and loop leads back to the root and would never end if followed.
        fs::create_symlink(dir.Path() / "root" / "a.jpg", dir.Path() / "root" / "link.jpg");
        fs::create_directory_symlink(dir.Path() / "root", dir.Path() / "root" / "loop");
        root = Await(StorageFolder::GetFolderFromPathAsync((dir.Path() / "root").string()));
    }

    // c.txt has none of these extensions, so it stays out of the results whatever the filter says.
    QueryOptions Options(const std::string& filter, FolderDepth depth = FolderDepth::Deep) {
        QueryOptions options(CommonFileQuery::DefaultQuery, {".jpg", ".jpeg", ".png", ".gif"});
        options.SetFolderDepth(depth);
        options.SetApplicationSearchFilter(filter);
        return options;
    }

    // The query's files as paths relative to root, in query order.
    std::vector<std::string> Run(const QueryOptions& options) {
        // A filter that cannot be parsed throws here, before anything is read.
        auto query = root->CreateFileQueryWithOptions(options);
        auto count = Await(query->GetItemCountAsync());
        std::vector<std::string> names;
        // The page of 1000 is far larger than the tree, so a difference between the count and the
        // list is a real disagreement and not a cut-off page.
        for (auto& f : Await(query->GetFilesAsync(0, 1000))) names.push_back(StorageFolder::GetRelativePath(root->Path(), f->Path()));
        EXPECT_EQ(count, names.size());
        return names;
    }

    TempDir dir;
    std::shared_ptr<StorageFolder> root;
};

using Names = std::vector<std::string>;

} // namespace

TEST_F(QueryTree, DeepAndShallowListFilesBeforeSubfoldersByNameWithoutFollowingLinks) {
    // Inside a folder the files come first and the subfolders after them: sub/e.jpg stands before
    // sub/deeper/f.gif, although "deeper" sorts before "e.jpg".
    EXPECT_EQ(Run(Options("")), (Names{"a.jpg", "b.JPG", "excluded/h.jpg", "excluded/nested/i.jpg", "sub/d.png",
                                       "sub/e.jpg", "sub/deeper/f.gif", "sub2/g.jpeg", "we\"ird/q.jpg"}));
    EXPECT_EQ(Run(Options("", FolderDepth::Shallow)), (Names{"a.jpg", "b.JPG"}));

    // Extensions are compared without regard to case, so .TXT finds c.txt.
    QueryOptions textOnly(CommonFileQuery::DefaultQuery, {".TXT"});
    textOnly.SetFolderDepth(FolderDepth::Deep);
    EXPECT_EQ(Run(textOnly), (Names{"c.txt"}));
    QueryOptions none(CommonFileQuery::DefaultQuery, {".LOL"});
    EXPECT_TRUE(Run(none).empty());

    // Ignoring case must reach beyond ASCII: the file has a capital Ä in its extension and the
    // query a small one.
    dir.Write("root/x.ÄRC", "a");
    QueryOptions folded(CommonFileQuery::DefaultQuery, {".ärc"});
    folded.SetFolderDepth(FolderDepth::Shallow);
    EXPECT_EQ(Run(folded), (Names{"x.ÄRC"}));
}

TEST_F(QueryTree, SizeFiltersAdmitTheExpectedFiles) {
    // Two files sit where neighbouring size classes meet. e.jpg with 1048576 bytes is dropped by
    // both the tiny and the small filter, and q.jpg with 52428800 bytes by both the small and the
    // medium one. A change from an inclusive to an exclusive limit would move one of them. In the
    // last row b.JPG matches by its 10 bytes and h.jpg by its 0.
    struct Case {
        const char* filter;
        Names expected;
    } cases[] = {
        {Constants::INCLUDE_ALL_FILES_FILTER, {"a.jpg", "b.JPG", "excluded/nested/i.jpg", "sub/d.png", "sub/e.jpg", "sub/deeper/f.gif", "sub2/g.jpeg", "we\"ird/q.jpg"}},
        {Constants::EXCLUDE_NONE_FILES_FILTER, {"a.jpg", "excluded/nested/i.jpg", "sub/d.png", "sub/e.jpg", "sub/deeper/f.gif", "sub2/g.jpeg", "we\"ird/q.jpg"}},
        {Constants::EXCLUDE_TINY_FILES_FILTER, {"sub/d.png", "sub/deeper/f.gif", "sub2/g.jpeg", "we\"ird/q.jpg"}},
        {Constants::EXCLUDE_SMALL_FILES_FILTER, {"a.jpg", "b.JPG", "excluded/h.jpg", "excluded/nested/i.jpg", "sub/deeper/f.gif", "sub2/g.jpeg"}},
        {Constants::EXCLUDE_MEDIUM_FILES_FILTER, {"a.jpg", "b.JPG", "excluded/h.jpg", "excluded/nested/i.jpg", "sub/d.png", "sub/e.jpg"}},
        {Constants::EXCLUDE_LARGE_FILES_FILTER, {"a.jpg", "b.JPG", "excluded/h.jpg", "excluded/nested/i.jpg", "sub/d.png", "sub/e.jpg", "sub/deeper/f.gif", "we\"ird/q.jpg"}},
        {"System.Size:=10 OR System.Size:<1", {"b.JPG", "excluded/h.jpg"}},
    };
    for (const auto& c : cases) EXPECT_EQ(Run(Options(c.filter)), c.expected) << c.filter;
}

TEST_F(QueryTree, ExcludedFoldersLeaveOutTheirFilesDirectAndNested) {
    auto base = root->Path();
    // h.jpg is empty and fails the size condition anyway; it is the absence of nested/i.jpg, with
    // 9000 bytes, that shows the exclusion reaching into subfolders.
    EXPECT_EQ(Run(Options(Utility::AppendExcludedFolderFilter("System.Size:>0", {base + "/excluded"}))),
              (Names{"a.jpg", "b.JPG", "sub/d.png", "sub/e.jpg", "sub/deeper/f.gif", "sub2/g.jpeg", "we\"ird/q.jpg"}));
    // Excluding the nested folder keeps h.jpg in its parent. The slash at the end of /sub/ makes
    // no difference, and sub2 stays because a folder is matched by its full name, not by a common
    // beginning.
    EXPECT_EQ(Run(Options(Utility::AppendExcludedFolderFilter("System.Size:>=0", {base + "/excluded/nested", base + "/sub/"}))),
              (Names{"a.jpg", "b.JPG", "excluded/h.jpg", "sub2/g.jpeg", "we\"ird/q.jpg"}));
    // A quote in a folder name stays part of that name.
    EXPECT_EQ(Run(Options(Utility::AppendExcludedFolderFilter("System.Size:>0", {base + "/we\"ird"}))),
              (Names{"a.jpg", "b.JPG", "excluded/nested/i.jpg", "sub/d.png", "sub/e.jpg", "sub/deeper/f.gif", "sub2/g.jpeg"}));
}

TEST_F(QueryTree, QueryEnumeratesOnceAndPagesThroughItsResult) {
    auto query = root->CreateFileQueryWithOptions(Options(""));
    EXPECT_EQ(Await(query->GetItemCountAsync()), 9u);
    // This name sorts before all others, so a second walk would raise the count and shift every
    // page by one.
    Sized(dir, "root/0-new.jpg", 5);
    // Nine files from index 7 on leave two, g.jpeg and q.jpg, however many are asked for.
    auto page = Await(query->GetFilesAsync(7, 100));
    ASSERT_EQ(page.size(), 2u);
    EXPECT_EQ(page[0]->Name(), "g.jpeg");
    // Index 1 is b.JPG and index 2 is h.jpg, so the second element of this page shows that it
    // begins at the requested position.
    EXPECT_EQ(Await(query->GetFilesAsync(1, 2))[1]->Name(), "h.jpg");
    // Starting right behind the last file is a normal way to finish paging and gives an empty
    // page, not an error.
    EXPECT_TRUE(Await(query->GetFilesAsync(9, 100)).empty());
    EXPECT_EQ(Await(query->GetItemCountAsync()), 9u);
    EXPECT_EQ(query->Folder(), root);
    // A later query sees the new file.
    EXPECT_EQ(Await(root->CreateFileQueryWithOptions(Options(""))->GetItemCountAsync()), 10u);
}

TEST_F(QueryTree, StoppedQueryCountsNoFileAndKeepsNothingOfItsWalk) {
    auto query = root->CreateFileQueryWithOptions(Options(""));
    auto stop = std::make_shared<std::atomic<bool>>(true);
    // The flag is set before the first read, because a finished walk is kept and would no longer
    // be stopped.
    query->SetStopFlag(stop);
    EXPECT_EQ(Await(query->GetItemCountAsync()), 0u);
    EXPECT_TRUE(Await(query->GetFilesAsync()).empty());
    EXPECT_TRUE(Await(query->GetFilesAsync(0, 100)).empty());
    // The stopped walk left no partial list behind: cleared, the query reads the whole tree.
    stop->store(false);
    // The same query object is used again here. Had it remembered the empty result of the stopped
    // walk, the count would still be 0.
    EXPECT_EQ(Await(query->GetItemCountAsync()), 9u);
}

// Runs as the user nobody in a root run of the suite (see run_unprivileged.sh).
TEST_F(QueryTree, UnprivilegedUnreadableSubfolderIsSkippedWithOneWarning) {
    if (RunningAsRoot()) GTEST_SKIP() << "root reads every folder; this test runs again as nobody";
    TempDir logDir;
    auto logPath = logDir.Path() / "log.txt";
    Log::Configure(logPath.string(), 1 << 20);
    fs::permissions(dir.Path() / "root" / "sub", fs::perms::none);
    auto names = Run(Options(""));
    // The permissions come back before anything is checked, so the temporary tree can be removed
    // even if an assertion ends the test early.
    fs::permissions(dir.Path() / "root" / "sub", fs::perms::owner_all);
    // The log is shut down before its file is read, so that the lines written during the query can
    // be counted.
    Log::Shutdown();
    EXPECT_EQ(names, (Names{"a.jpg", "b.JPG", "excluded/h.jpg", "excluded/nested/i.jpg", "sub2/g.jpeg", "we\"ird/q.jpg"}));
    auto lines = ReadLines(logPath);
    // Run asks for both the count and the files, yet one warning appears, because both answers
    // come from a single walk.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("[Warning] Skipped a folder that cannot be read: " + root->Path() + "/sub"), std::string::npos) << lines[0];

    // A root that cannot be read fails the whole query. An empty list would look like a folder
    // without matching files.
    fs::permissions(dir.Path() / "root", fs::perms::none);
    EXPECT_THROW(Run(Options("")), AccessDeniedException);
    fs::permissions(dir.Path() / "root", fs::perms::owner_all);
}

// A folder that can be listed but not entered: each entry whose status cannot be read is
// left out with its own warning, and the walk goes on with the rest.
TEST_F(QueryTree, UnprivilegedEntriesWhoseStatusFailsAreSkippedOneByOne) {
    if (RunningAsRoot()) GTEST_SKIP() << "root reads every folder; this test runs again as nobody";
    TempDir logDir;
    auto logPath = logDir.Path() / "log.txt";
    Log::Configure(logPath.string(), 1 << 20);
    // Read permission without the search permission lets the names be listed, while reading the
    // status of an entry in the folder fails.
    fs::permissions(dir.Path() / "root" / "sub", fs::perms::owner_read);
    auto names = Run(Options(""));
    fs::permissions(dir.Path() / "root" / "sub", fs::perms::owner_all);
    Log::Shutdown();
    EXPECT_EQ(names, (Names{"a.jpg", "b.JPG", "excluded/h.jpg", "excluded/nested/i.jpg", "sub2/g.jpeg", "we\"ird/q.jpg"}));
    auto lines = ReadLines(logPath);
    // One line for each entry of sub: d.png, e.jpg and the folder deeper, in the order in which a
    // query would list them.
    ASSERT_EQ(lines.size(), 3u);
    const std::string sub = root->Path() + "/sub";
    EXPECT_NE(lines[0].find("[Warning] Skipped an item whose properties cannot be read: " + sub + "/d.png"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("[Warning] Skipped an item whose properties cannot be read: " + sub + "/e.jpg"), std::string::npos) << lines[1];
    EXPECT_NE(lines[2].find("[Warning] Skipped a folder that cannot be read: " + sub + "/deeper"), std::string::npos) << lines[2];
}

TEST(QueryFilter, UnparsableFiltersAreErrorsNeverMatchAll) {
    // The groups are sizes that are missing, malformed or too large for 64 bits, unbalanced
    // brackets, operators without an operand, folder values that are unquoted, unclosed or empty,
    // and unknown or unsupported terms.
    const char* bad[] = {
        "System.Size:>", "System.Size:>abc", "System.Size:>>5", "System.Size:>99999999999999999999999",
        "(System.Size:>0", "System.Size:>0)", "System.Size:>0 AND", "NOT", "OR System.Size:>0",
        "folder:\"/a", "folder:/a", "folder:\"\"", "System.FileName:a*", "Author:x", "garbage",
    };
    for (const char* text : bad) EXPECT_THROW(QueryFilter::Parse(text), std::invalid_argument) << text;
    TestDispatcher();
    TempDir dir;
    auto folder = Await(StorageFolder::GetFolderFromPathAsync(dir.Str()));
    QueryOptions options;
    options.SetApplicationSearchFilter("System.Size:>");
    // The error appears when the query is created, so a caller learns of a bad filter before
    // waiting for a walk.
    EXPECT_THROW(folder->CreateFileQueryWithOptions(options), std::invalid_argument);
}

TEST(QueryFilter, OperatorsCombineWithNotTightestThenAndThenOr) {
    // The item is a file of 100 bytes that lies directly in /p/q; the folder terms below are
    // tested against that folder.
    QueryFilter::Item big{"x.jpg", "/p/q", 100};
    struct Case {
        const char* filter;
        bool matches;
    } cases[] = {
        {"", true},
        {"   ", true},
        {"System.Size:100", true},
        {"NOT System.Size:>50 OR System.Size:=100", true},
        {"NOT (System.Size:>50 OR System.Size:=100)", false},
        {"System.Size:>50 System.Size:<60", false},
        {"System.Size:<60 OR System.Size:>50 AND System.Size:<200", true},
        {"System.FileName:* NOT (folder:\"/p\")", true},
        {"folder:\"/p/q\"", true},
        {"folder:\"/p/q/\"", true},
        {"folder:\"/p/*\"", true},
        {"folder:\"/p/q/*\"", false},
        {"folder:\"/P/q\"", false},
        {"folder:\"/p/qq\" OR folder:\"/p/q/x/*\"", false},
        {"folder:\"//*\"", true},
    };
    for (const auto& c : cases) EXPECT_EQ(QueryFilter::Parse(c.filter).Matches(big), c.matches) << c.filter;
    // A quote inside the value is doubled, so the parser can tell it from the quote that closes
    // the value.
    EXPECT_EQ(QuoteFilterValue("a\"b"), "\"a\"\"b\"");
}
