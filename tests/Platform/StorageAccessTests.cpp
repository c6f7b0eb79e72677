/*
 * Checks how folders and files are reached again after they were first picked: through tokens in a
 * stored list, through relative paths below a folder, and through the user's own directories. The
 * openings return tasks; Await hands back the result or lets the exception out, so a refusal shows
 * as a throw around Await. The list tests set up a ScopedDataDir before they touch the list, whose
 * entries live both in memory and in a JSON file, and Invalidate forces the next look-up back to
 * that file. The last test keeps the dispatcher in hand instead, to see when a task suspends and
 * when it ends.
 */
#include "Platform/Async/Awaitables.h"
#include "Platform/LocalFolder.h"
#include "Platform/Storage/FutureAccessList.h"
#include "Platform/Storage/StorageErrors.h"
#include "Platform/Storage/StorageFile.h"
#include "Platform/Storage/StorageFolder.h"
#include "Platform/Storage/StorageLibrary.h"
#include "StorageTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <regex>

using namespace Velmora::Platform;
using namespace Velmora::Platform::Storage;
using namespace Velmora::Tests;
namespace fs = std::filesystem;

namespace {
std::shared_ptr<StorageFolder> Folder(const fs::path& p) { return Await(StorageFolder::GetFolderFromPathAsync(p.string())); }

// A test body cannot be a coroutine, so this wraps an awaitable in a Task whose IsCompleted and
// Result it can query. The coroutine keeps only a reference to the awaitable, so the caller's
// object has to outlive the returned task.
template <typename Awaiter>
Task<bool> AwaitWork(Awaiter& work) {
    co_return co_await work;
}
} // namespace

TEST(FutureAccessList, TokensResolveFromTheStoredFileUntilCleared) {
    TestDispatcher();
    ScopedDataDir data;
    TempDir dir;
    auto folder = Folder(dir.MakeDir("chosen"));
    // The same folder added twice gets two tokens and two entries; the list does not merge
    // duplicates.
    auto first = FutureAccessList::Add(folder);
    auto second = FutureAccessList::Add(folder);
    EXPECT_TRUE(std::regex_match(first, std::regex("[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}"))) << first;
    EXPECT_NE(first, second);
    EXPECT_EQ(FutureAccessList::Count(), 2u);
    // Kept in the local folder, so a restart can still resolve it.
    EXPECT_NE(ReadFile(LocalFolder::Combine("FutureAccessList.json")).find(first), std::string::npos);
    EXPECT_EQ(Await(FutureAccessList::GetFolderAsync(first))->Path(), folder->Path());

    FutureAccessList::Clear();
    // A cleared token is unknown rather than damaged: ContainsItem answers false, while the
    // look-up throws instead of returning an empty pointer.
    EXPECT_FALSE(FutureAccessList::ContainsItem(first));
    EXPECT_THROW(Await(FutureAccessList::GetFolderAsync(first)), NotFoundException);

    // Here the token is still listed but its folder is gone from the disk. The look-up opens the
    // folder again, so callers get the same NotFoundException as for an unknown token.
    auto gone = FutureAccessList::Add(Folder(dir.MakeDir("removed-later")));
    fs::remove(dir.Path() / "removed-later");
    EXPECT_THROW(Await(FutureAccessList::GetFolderAsync(gone)), NotFoundException);
}

TEST(FutureAccessList, DamagedListCountsAsEmptyAndIsReplaced) {
    TestDispatcher();
    ScopedDataDir data;
    TempDir dir;
    // The temporary stream closes at the end of this statement, so the broken text is on disk
    // before Count reads it.
    std::ofstream(LocalFolder::Combine("FutureAccessList.json")) << "{ not json";
    EXPECT_EQ(FutureAccessList::Count(), 0u);
    // Adding must work on top of the unreadable file, not fail because of it; the old text is
    // given up.
    auto token = FutureAccessList::Add(Folder(dir.Path()));
    EXPECT_EQ(Await(FutureAccessList::GetFolderAsync(token))->Path(), dir.Str());
}

// A folder whose name is not UTF-8 keeps its bytes across a restart (the list read anew
// from its file); entries stay in memory between changes.
TEST(FutureAccessList, FolderNamesThatAreNotUtf8SurviveTheFileAndLookUpsComeFromMemory) {
    TestDispatcher();
    ScopedDataDir data;
    TempDir dir;
    // The bytes FF and FE occur nowhere in valid UTF-8, so this name cannot go into JSON as
    // ordinary text and needs a form that gives back the exact bytes.
    auto odd = Folder(dir.MakeDir("chosen\xFF\xFE"));
    auto plain = Folder(dir.MakeDir("plain"));
    auto oddToken = FutureAccessList::Add(odd);
    auto plainToken = FutureAccessList::Add(plain);
    const std::string text = ReadFile(LocalFolder::Combine("FutureAccessList.json"));
    EXPECT_NE(text.find("\"" + plain->Path() + "\""), std::string::npos) << text; // valid names as plain text
    // Without this step both look-ups could be answered from memory and would say nothing about
    // what the file holds.
    FutureAccessList::Invalidate();
    EXPECT_EQ(Await(FutureAccessList::GetFolderAsync(oddToken))->Path(), odd->Path());
    EXPECT_EQ(Await(FutureAccessList::GetFolderAsync(plainToken))->Path(), plain->Path());

    // Look-ups do not read the file again until the list changes or is invalidated.
    std::ofstream(LocalFolder::Combine("FutureAccessList.json"), std::ios::trunc) << "{}";
    EXPECT_TRUE(FutureAccessList::ContainsItem(oddToken));
    FutureAccessList::Invalidate();
    // An object without entries reads as an empty list, so the token is now unknown and the next
    // Add starts again at a count of one.
    EXPECT_FALSE(FutureAccessList::ContainsItem(oddToken));
    auto again = FutureAccessList::Add(odd);
    EXPECT_EQ(FutureAccessList::Count(), 1u);
    EXPECT_EQ(Await(FutureAccessList::GetFolderAsync(again))->Path(), odd->Path());
}

TEST(StorageFolder, ReopensItemsBelowItButRefusesPathsThatLeaveIt) {
    TestDispatcher();
    TempDir outside;
    auto secret = outside.Write("secret.txt", "outside");
    TempDir dir;
    dir.Write("chosen/sub/inner.txt", "inner");
    dir.Write("chosen/top.txt", "top");
    dir.Write("neighbour/n.txt", "n");
    // Two links lead out, one to a folder and one to a file, and the third ends inside. What
    // counts is where a link ends, not that it is a link.
    fs::create_directory_symlink(outside.Path(), dir.Path() / "chosen" / "link-out");
    fs::create_symlink(secret, dir.Path() / "chosen" / "file-link-out.txt");
    fs::create_directory_symlink(dir.Path() / "chosen" / "sub", dir.Path() / "chosen" / "link-in");
    auto chosen = Folder(dir.Path() / "chosen");

    // The relative path computed here is fed straight back into GetFileAsync, so the two have to
    // agree on separators and on the starting folder.
    auto relative = StorageFolder::GetRelativePath(chosen->Path(), (dir.Path() / "chosen" / "sub" / "inner.txt").string());
    EXPECT_EQ(relative, "sub/inner.txt");
    EXPECT_EQ(Await(chosen->GetFileAsync(relative))->Path(), (dir.Path() / "chosen" / "sub" / "inner.txt").string());
    EXPECT_EQ(Await(chosen->GetFileAsync("link-in/inner.txt"))->Name(), "inner.txt");
    EXPECT_EQ(Await(chosen->GetFolderAsync("sub"))->Name(), "sub");
    EXPECT_THROW(Await(chosen->GetFileAsync("sub/absent.txt")), NotFoundException);
    // An existing folder asked for as a file is reported as not found, like an absent item.
    EXPECT_THROW(Await(chosen->GetFileAsync("sub")), NotFoundException);

    // The targets all exist, so a refusal cannot be confused with a missing file. The second entry
    // goes down and then up twice: chosen/sub/.. is chosen, the next .. is its parent, and from
    // there neighbour is reachable.
    const std::string refused[] = {
        "../neighbour/n.txt",
        "sub/../../neighbour/n.txt",
        StorageFolder::GetRelativePath(chosen->Path(), (dir.Path() / "neighbour" / "n.txt").string()),
        secret.string(),
        "link-out/secret.txt",
        "file-link-out.txt",
    };
    for (const auto& path : refused) {
        EXPECT_THROW(Await(chosen->GetFileAsync(path)), PathOutsideFolderException) << path;
    }
    EXPECT_THROW(Await(chosen->GetFolderAsync("link-out")), PathOutsideFolderException);
    EXPECT_THROW(Await(chosen->GetFolderAsync("..")), PathOutsideFolderException);
    // The folder itself is not an item inside it: deleting "." must never reach its files.
    for (const char* self : {".", "./", "sub/.."})
        EXPECT_THROW(Await(chosen->GetFolderAsync(self)), PathOutsideFolderException) << self;
    // An empty path is a caller's mistake and has its own exception type, apart from paths that
    // lead outside.
    EXPECT_THROW(Await(chosen->GetFileAsync("")), std::invalid_argument);
    EXPECT_EQ(ReadFile(secret), "outside");
}

TEST(StorageLibrary, SaveFoldersAreTheUserDirectories) {
    TestDispatcher();
    TempDir config;
    TempDir home;
    std::ofstream(config.Path() / "user-dirs.dirs") << "XDG_PICTURES_DIR=\"" << home.Str() << "/Bilder\"\n"
                                                    << "XDG_MUSIC_DIR=\"" << home.Str() << "/Musik\"\n"
                                                    << "XDG_VIDEOS_DIR=\"" << home.Str() << "/Filme\"\n";
    const char* previous = std::getenv("XDG_CONFIG_HOME");
    // The text is copied before setenv runs, because the pointer from getenv may no longer be
    // valid once the variable changes.
    std::string saved = previous ? previous : "";
    ::setenv("XDG_CONFIG_HOME", config.Str().c_str(), 1);
    struct Case {
        KnownLibraryId id;
        const char* folder;
    } cases[] = {{KnownLibraryId::Pictures, "Bilder"}, {KnownLibraryId::Music, "Musik"}, {KnownLibraryId::Videos, "Filme"}};
    for (const auto& c : cases) {
        auto library = Await(StorageLibrary::GetLibraryAsync(c.id));
        EXPECT_EQ(library->SaveFolder()->Path(), (home.Path() / c.folder).string());
        // The test itself never creates these folders; they exist by now because asking for the
        // library made them.
        EXPECT_TRUE(fs::is_directory(home.Path() / c.folder));
    }
    // A variable that was unset before is removed again rather than left empty, so later tests in
    // this process see the environment they would have had.
    if (previous) ::setenv("XDG_CONFIG_HOME", saved.c_str(), 1); else ::unsetenv("XDG_CONFIG_HOME");
}

TEST(StorageOpening, ReadsTheStatusOnAWorkerAndAtOnceWhenAlreadyOnOne) {
    auto dispatcher = TestDispatcher();
    TempDir dir;
    dir.Write("chosen/sub/inner.txt", "inner");
    auto chosen = Folder(dir.Path() / "chosen");
    const auto top = (dir.Path() / "chosen").string();
    const auto file = (dir.Path() / "chosen" / "sub" / "inner.txt").string();

    // From the UI thread each opening suspends (the status read may hang on a slow drive)
    // and ends when the worker's answer has come through the dispatcher.
    auto byPath = StorageFolder::GetFolderFromPathAsync(top);
    auto fileByPath = StorageFile::GetFileFromPathAsync(file);
    auto inFolder = chosen->GetFileAsync("sub/inner.txt");
    auto folderInFolder = chosen->GetFolderAsync("sub");
    // This path leaves the folder and comes back into it, and is refused all the same. The refusal
    // is stored in the task and appears when Result is read, not at the call.
    auto refused = chosen->GetFileAsync("../chosen/sub/inner.txt");
    EXPECT_FALSE(byPath.IsCompleted() || fileByPath.IsCompleted() || inFolder.IsCompleted() ||
                 folderInFolder.IsCompleted() || refused.IsCompleted());
    // The results may be read only after this, since the answers from the workers need the
    // dispatcher to complete the tasks.
    dispatcher->RunUntilIdle();
    EXPECT_EQ(byPath.Result()->Path(), top);
    EXPECT_EQ(fileByPath.Result()->Path(), file);
    EXPECT_EQ(inFolder.Result()->Path(), file);
    EXPECT_EQ(folderInFolder.Result()->Name(), "sub");
    EXPECT_THROW(refused.Result(), PathOutsideFolderException);

    // Work already on a worker reads in place: there is no UI thread to spare.
    auto onWorker = [chosen, top, file] {
        auto a = StorageFolder::GetFolderFromPathAsync(top);
        auto b = StorageFile::GetFileFromPathAsync(file);
        auto c = chosen->GetFileAsync("sub/inner.txt");
        auto d = chosen->GetFolderAsync("sub");
        return a.IsCompleted() && b.IsCompleted() && c.IsCompleted() && d.IsCompleted() && c.Result()->Path() == file;
    };
    // This awaitable stays a local declared ahead of the task, because AwaitWork refers to it
    // until the dispatcher has resumed the coroutine.
    auto work = RunOnWorker(std::move(onWorker));
    auto result = AwaitWork(work);
    dispatcher->RunUntilIdle();
    EXPECT_TRUE(result.Result());
}
