/*
 * Runs files and folders through their life on a real temporary directory: opening, reading,
 * writing, copying, listing, deleting and the errors on the way. The helpers open items by path
 * through Await, so a failed opening throws at the helper call. Results are then checked on the
 * disk itself, with ReadFile and directory counts, rather than through the object that did the
 * work. Deleted items are looked for in the trash below XDG_DATA_HOME. Tests that open items call
 * TestDispatcher first, while the last one reads item status directly and does without it.
 */
#include "Platform/DateTimeOffset.h"
#include "Platform/Log.h"
#include "Platform/Storage/FileIO.h"
#include "Platform/Storage/StorageErrors.h"
#include "Platform/Storage/StorageFile.h"
#include "Platform/Storage/StorageFolder.h"
#include "Platform/Storage/StorageItem.h"
#include "StorageTestSupport.h"

#include <gtest/gtest.h>

#include <regex>

#include <cerrno>
#include <cstdlib>
#include <fstream>

using namespace Velmora::Platform;
using namespace Velmora::Platform::Storage;
using namespace Velmora::Tests;
namespace fs = std::filesystem;

namespace {

std::shared_ptr<StorageFile> File(const fs::path& p) { return Await(StorageFile::GetFileFromPathAsync(p.string())); }
std::shared_ptr<StorageFolder> Folder(const fs::path& p) { return Await(StorageFolder::GetFolderFromPathAsync(p.string())); }

// The pattern repeats after 251 bytes, which divides no power of two, so a read that is off by a
// block such as 256 or 2048 bytes gives different content. Offset 2048 holds 40 and offset 952
// holds 199, for example.
std::string Bytes(std::size_t n) {
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>(i % 251);
    return s;
}

// The variable is read at each call, so a changed data directory is followed. It has to be set:
// getenv returns null otherwise, and no path can be built from that.
fs::path TrashDir() { return fs::path(std::getenv("XDG_DATA_HOME")) / "Trash"; }

} // namespace

TEST(StorageFile, OpensByPathWithNameTypeDatesAttributesAndSize) {
    TestDispatcher();
    TempDir dir;
    // Taken before the write, yet the check below allows a difference both ways, because file
    // systems may stamp from a coarser clock that runs slightly behind this one.
    auto before = DateTimeOffset::Now();
    auto path = dir.Write("sub/Photo.JPG", "12345");
    // The detour through .. must be gone from Path, while the name and the extension keep the case
    // they have on disk.
    auto file = File(dir.Path() / "sub" / ".." / "sub" / "Photo.JPG");
    EXPECT_EQ(file->Name(), "Photo.JPG");
    EXPECT_EQ(file->Path(), path.string());
    EXPECT_EQ(file->FileType(), ".JPG");
    EXPECT_EQ(ToString(file->Attributes()), "Archive");
    // Birth or status-change time: the moment the fixture was written, within a minute.
    EXPECT_LE(std::llabs(file->DateCreated().UtcTicks() - before.UtcTicks()), 60 * DateTimeOffset::TicksPerSecond);
    EXPECT_EQ(Await(file->GetBasicPropertiesAsync()).Size, 5u);

    auto folder = Folder(dir.Path() / "sub");
    EXPECT_TRUE(folder->IsFolder());
    EXPECT_EQ(ToString(folder->Attributes()), "Directory");
}

TEST(StorageFile, FailuresCarryTheirKind) {
    TestDispatcher();
    TempDir dir;
    dir.MakeDir("d");
    dir.Write("f.txt", "x");
    EXPECT_THROW(File(dir.Path() / "missing.txt"), NotFoundException);
    // An item of the wrong type counts as missing: a folder opened as a file and a file opened as
    // a folder fail like a path that does not exist.
    EXPECT_THROW(File(dir.Path() / "d"), NotFoundException);
    EXPECT_THROW(Folder(dir.Path() / "f.txt"), NotFoundException);
    EXPECT_THROW(File(dir.Path() / "f.txt" / "below"), NotFoundException); // ENOTDIR

    struct Case {
        int err;
        StorageErrorKind kind;
        std::int32_t hresult;
    } cases[] = {
        {EACCES, StorageErrorKind::AccessDenied, static_cast<std::int32_t>(0x80070005u)},
        {EPERM, StorageErrorKind::AccessDenied, static_cast<std::int32_t>(0x80070005u)},
        {ENOENT, StorageErrorKind::NotFound, static_cast<std::int32_t>(0x80070002u)},
        {ENOTDIR, StorageErrorKind::NotFound, static_cast<std::int32_t>(0x80070002u)},
        {ESTALE, StorageErrorKind::Disconnected, static_cast<std::int32_t>(0x80010108u)},
        {EIO, StorageErrorKind::Disconnected, static_cast<std::int32_t>(0x80010108u)},
        {ENOTCONN, StorageErrorKind::Disconnected, static_cast<std::int32_t>(0x80010108u)},
        {EHOSTDOWN, StorageErrorKind::Disconnected, static_cast<std::int32_t>(0x80010108u)},
        {ENOSPC, StorageErrorKind::Unexpected, static_cast<std::int32_t>(0x8000FFFFu)},
    };
    for (const auto& c : cases) {
        try {
            // This call has to throw for every row; if it returned, the next line would record a
            // failure instead of letting the row pass silently.
            ThrowForErrno(c.err, "Cannot open", "/x");
            ADD_FAILURE() << c.err;
        } catch (const StorageException& e) {
            EXPECT_EQ(e.Kind(), c.kind) << c.err;
            EXPECT_EQ(e.HResult(), c.hresult) << c.err;
            // Several error numbers share one kind and one result code, such as EACCES and EPERM,
            // so the original number is kept for telling them apart.
            EXPECT_EQ(e.ErrorNumber(), c.err);
            EXPECT_NE(std::string(e.what()).find("'/x'"), std::string::npos);
        }
    }

    // Root passes permission checks whatever the mode bits say, so the refusal below can only be
    // seen by an ordinary user.
    if (!RunningAsRoot()) {
        auto locked = dir.Write("locked.txt", "secret");
        fs::permissions(locked, fs::perms::none);
        // Opening by path succeeds without any permission on the file, since reading its status
        // needs access to the parent folders only. The refusal comes when the content is opened.
        auto file = File(locked);
        EXPECT_EQ(ToString(file->Attributes()), "ReadOnly, Archive");
        EXPECT_THROW(Await(file->OpenReadAsync()), AccessDeniedException);
    }
}

// A failure names its item the way a log line can hold it: a crafted name cannot start a
// line of its own, and bytes that are not UTF-8 are shown, not lost.
// The message names the item as it is (a dialog shows it so); the log line escapes it once.
TEST(StorageFile, FailureMessagesNameOddItemsPlainAndTheLogEscapesThem) {
    TestDispatcher();
    TempDir dir;
    const struct {
        std::string name;
        std::string shown;
    } cases[] = {
        {"a\n01-01-2027 00:00:00 [Error] forged.txt", "a\\n01-01-2027 00:00:00 [Error] forged.txt"},
        {"b\r\x1b[2K.txt", "b\\r\\x1B[2K.txt"},
        {"c\xFF\xFE.txt", "c\\xFF\\xFE.txt"},
    };
    for (const auto& c : cases) {
        try {
            // None of these files is ever created; the missing item is what produces the message
            // under test.
            File(dir.Path() / c.name);
            ADD_FAILURE() << c.shown;
        } catch (const NotFoundException& e) {
            const std::string message = e.what();
            EXPECT_NE(message.find(c.name), std::string::npos) << message;
            const auto logged = Velmora::Platform::Log::Escaped(message);
            // A raw newline, carriage return or escape byte would let a name break out of its log
            // line or steer a terminal. The newline becomes the two characters \n, and the byte FF
            // becomes the four characters \xFF.
            EXPECT_EQ(logged.find_first_of("\n\r\x1b"), std::string::npos) << logged;
            EXPECT_NE(logged.find(c.shown), std::string::npos) << logged;
        }
    }
}

TEST(StorageFile, StreamSeeksFromStartAndEndAndReadsShortNearTheEnd) {
    TestDispatcher();
    TempDir dir;
    auto content = Bytes(3000);
    auto stream = Await(File(dir.Write("f.bin", content))->OpenReadAsync());
    EXPECT_EQ(stream->Size(), 3000u);
    stream->Seek(2048);
    // Of the 4096 bytes asked for only 3000 - 2048 = 952 remain; the read returns those and does
    // not fail or pad.
    EXPECT_EQ(stream->Read(4096), std::vector<std::uint8_t>(content.begin() + 2048, content.end()));
    stream->Seek(-2048, SeekOrigin::End);
    // Seeking 2048 back from the end lands at 3000 - 2048 = 952, so this read stops exactly at the
    // end, and the next one returns nothing instead of throwing.
    EXPECT_EQ(stream->Read(2048), std::vector<std::uint8_t>(content.begin() + 952, content.end()));
    EXPECT_TRUE(stream->Read(10).empty());

    auto small = Await(File(dir.Write("small.bin", Bytes(2047)))->OpenReadAsync());
    small->Seek(100);
    // 2047 - 2048 would be position -1. The seek is refused and the position stays at 100, so a
    // caller can catch the error and go on reading from where it was.
    EXPECT_THROW(small->Seek(-2048, SeekOrigin::End), std::out_of_range);
    EXPECT_EQ(small->Position(), 100u);
    // The stream was opened for reading, and writing to it is treated as a programming error, not
    // as a storage failure.
    EXPECT_THROW(small->Write(std::string("x")), std::logic_error);
}

TEST(StorageFile, WriteStreamTruncatesAndTextIsReadWithItsMark) {
    TestDispatcher();
    TempDir dir;
    auto path = dir.Write("f.txt", "a much longer old content");
    auto stream = Await(File(path)->OpenAsync(FileAccessMode::ReadWrite));
    // The old text is longer than the new one, so anything left of it would show up behind "new".
    stream->SetSize(0);
    stream->Write(std::string("new"));
    // The stream is closed before the file is read back through a separate handle.
    stream->Close();
    EXPECT_EQ(ReadFile(path), "new");

    // The UTF-16 rows pass their length because a plain C string would end at the first zero byte:
    // 2 bytes of mark and 5 characters of 2 bytes make 12.
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"plain", "h\xC3\xA9llo"},
        {"utf8 mark", "\xEF\xBB\xBFh\xC3\xA9llo"},
        {"utf16 le", std::string("\xFF\xFEh\0\xE9\0l\0l\0o\0", 12)},
        {"utf16 be", std::string("\xFE\xFF\0h\0\xE9\0l\0l\0o", 12)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Await(FileIO::ReadTextAsync(File(dir.Write("t.txt", c.bytes)))), "h\xC3\xA9llo") << c.name;
    }

    auto target = File(dir.Write("w.txt", "old old old old"));
    // The carriage return and the line feed must arrive as given, without any translation of line
    // ends.
    Await(FileIO::WriteTextAsync(target, "{\r\n}"));
    EXPECT_EQ(ReadFile(target->Path()), "{\r\n}");
    // f.txt, t.txt and w.txt only: the temporary file was renamed over the target.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 3);
}

TEST(StorageFile, CopyKeepsOrReplacesExistingFiles) {
    TestDispatcher();
    TempDir dir;
    auto source = File(dir.Write("src/report.pdf", "new content"));
    dir.Write("dst/report.pdf", "kept");
    auto destination = Folder(dir.MakeDir("dst"));

    // The plain name is taken, so numbering starts at 2 and goes in front of the extension. The
    // next copy finds (2) taken as well and gets (3).
    auto second = Await(source->CopyAsync(destination, "report.pdf", NameCollisionOption::GenerateUniqueName));
    auto third = Await(source->CopyAsync(destination, "report.pdf", NameCollisionOption::GenerateUniqueName));
    EXPECT_EQ(second->Name(), "report (2).pdf");
    EXPECT_EQ(third->Name(), "report (3).pdf");
    EXPECT_EQ(ReadFile(dir.Path() / "dst" / "report.pdf"), "kept");
    EXPECT_EQ(ReadFile(third->Path()), "new content");

    auto noExtension = File(dir.Write("src/README", "r"));
    dir.Write("dst/README", "old");
    // Without an extension the number goes at the end of the name.
    EXPECT_EQ(Await(noExtension->CopyAsync(destination, "README", NameCollisionOption::GenerateUniqueName))->Name(), "README (2)");

    auto replaced = Await(source->CopyAsync(destination, "report.pdf", NameCollisionOption::ReplaceExisting));
    EXPECT_EQ(replaced->Path(), (dir.Path() / "dst" / "report.pdf").string());
    EXPECT_EQ(ReadFile(replaced->Path()), "new content");
    // With neither a name nor an option the copy keeps the source's name and fails if it is taken,
    // so nothing is overwritten unless the caller asks for it.
    EXPECT_THROW(Await(source->CopyAsync(destination)), UnexpectedStorageException);
    // The new name must be a bare file name. One with a path in it is refused even when replacing
    // is allowed, and the next line shows that nothing was written beside the destination.
    EXPECT_THROW(Await(source->CopyAsync(destination, "../escape.pdf", NameCollisionOption::ReplaceExisting)), std::invalid_argument);
    EXPECT_FALSE(fs::exists(dir.Path() / "escape.pdf"));
    // No temporary copies are left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path() / "dst"), fs::directory_iterator()), 5);
}

TEST(StorageFile, DefaultDeleteMovesToTheTrashAndPermanentDeleteErases) {
    TestDispatcher();
    TempDir dir;
    auto trashed = File(dir.Write("keep-me-restorable.txt", "restorable"));
    Await(trashed->DeleteAsync());
    EXPECT_FALSE(fs::exists(trashed->Path()));
    EXPECT_EQ(ReadFile(TrashDir() / "files" / "keep-me-restorable.txt"), "restorable");
    auto info = ReadFile(TrashDir() / "info" / "keep-me-restorable.txt.trashinfo");
    EXPECT_NE(info.find("[Trash Info]"), std::string::npos);
    EXPECT_NE(info.find("DeletionDate="), std::string::npos);

    auto erased = File(dir.Write("erase-me.txt", "gone"));
    Await(erased->DeleteAsync(StorageDeleteOption::PermanentDelete));
    EXPECT_FALSE(fs::exists(erased->Path()));
    // A permanent deletion does not pass through the trash, so there is nothing to restore.
    EXPECT_FALSE(fs::exists(TrashDir() / "files" / "erase-me.txt"));
    // The object still holds its old path after the deletion. Deleting again reports a missing
    // item in both modes and does not count as success.
    EXPECT_THROW(Await(erased->DeleteAsync(StorageDeleteOption::PermanentDelete)), NotFoundException);
    EXPECT_THROW(Await(erased->DeleteAsync()), NotFoundException);

    auto emptyFolder = Folder(dir.MakeDir("empty-folder-to-trash"));
    Await(emptyFolder->DeleteAsync());
    EXPECT_FALSE(fs::exists(emptyFolder->Path()));
    EXPECT_TRUE(fs::is_directory(TrashDir() / "files" / "empty-folder-to-trash"));
    EXPECT_EQ(ToString(StorageDeleteOption::PermanentDelete), "PermanentDelete");
    EXPECT_EQ(ToString(StorageDeleteOption::Default), "Default");
}

TEST(StorageFolder, ListsDirectItemsByNameWithoutTreatingLinksAsFolders) {
    TestDispatcher();
    TempDir dir;
    dir.Write("root/b.txt", "b");
    dir.MakeDir("root/a");
    dir.MakeDir("root/c");
    // This link points back to the folder that contains it; a listing that treated it as a folder
    // could descend without end.
    fs::create_directory_symlink(dir.Path() / "root", dir.Path() / "root" / "loop");
    auto root = Folder(dir.Path() / "root");

    std::vector<std::string> folders, items;
    for (auto& f : Await(root->GetFoldersAsync())) folders.push_back(f->Name());
    for (auto& i : Await(root->GetItemsAsync())) items.push_back(i->Name() + (i->IsFolder() ? "/" : ""));
    EXPECT_EQ(folders, (std::vector<std::string>{"a", "c"}));
    // Files and folders are sorted together by name, and the link appears as an item that is not a
    // folder.
    EXPECT_EQ(items, (std::vector<std::string>{"a/", "b.txt", "c/", "loop"}));
    EXPECT_TRUE(Await(Folder(dir.Path() / "root" / "a")->GetItemsAsync()).empty());

    // Opening the existing file must not empty it, so its old content is checked afterwards.
    auto created = Await(root->CreateFileAsync("b.txt", CreationCollisionOption::OpenIfExists));
    EXPECT_EQ(ReadFile(created->Path()), "b");
    EXPECT_EQ(Await(root->CreateFileAsync("b.txt", CreationCollisionOption::GenerateUniqueName))->Name(), "b (2).txt");
    EXPECT_THROW(Await(root->CreateFileAsync("b.txt", CreationCollisionOption::FailIfExists)), UnexpectedStorageException);
}

// Two items of one name in the trash keep apart, each with its own record of where it was,
// percent-encoded so that any name reads back.
TEST(StorageFile, TrashedItemsOfOneNameGetTheirOwnRecords) {
    TestDispatcher();
    TempDir dir;
    auto first = File(dir.Write("a/same name%.txt", "first"));
    auto second = File(dir.Write("b/same name%.txt", "second"));
    Await(first->DeleteAsync());
    Await(second->DeleteAsync());
    const auto info1 = ReadFile(TrashDir() / "info" / "same name%.txt.trashinfo");
    // The counter follows the whole name here, after .txt, unlike the (2) that copies get before
    // the extension. The record adds .trashinfo to that same name, which ties it to its item.
    const auto info2 = ReadFile(TrashDir() / "info" / "same name%.txt.2.trashinfo");
    EXPECT_EQ(ReadFile(TrashDir() / "files" / "same name%.txt"), "first");
    EXPECT_EQ(ReadFile(TrashDir() / "files" / "same name%.txt.2"), "second");
    // Encodes just the two special characters these names contain: "same name%.txt" becomes
    // "same%20name%25.txt". The percent sign has to be encoded too, or a name holding the text %20
    // would read back as a space.
    auto encoded = [](const fs::path& p) {
        std::string out;
        for (char c : p.string()) out += c == ' ' ? std::string("%20") : c == '%' ? std::string("%25") : std::string(1, c);
        return out;
    };
    // The line breaks on both sides make this match the entire Path line, so an extra prefix or
    // suffix in the record would be noticed.
    EXPECT_NE(info1.find("\nPath=" + encoded(dir.Path() / "a" / "same name%.txt") + "\n"), std::string::npos) << info1;
    EXPECT_NE(info2.find("\nPath=" + encoded(dir.Path() / "b" / "same name%.txt") + "\n"), std::string::npos) << info2;
    EXPECT_TRUE(std::regex_search(info2, std::regex("\nDeletionDate=\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\n")));
}

TEST(StorageItem, TheStatusClockStepTellsChangesBeforeItFromChangesAfterIt) {
    // File systems stamp a change from a clock that moves once a tick, sometimes finer: a
    // change made right before the step must be stamped before it, one right after at or
    // after it. Many rounds, so each lands at a different place within a tick.
    TempDir dir;
    const auto before = dir.Write("before.txt", "x");
    const auto after = dir.Write("after.txt", "x");
    const auto changedNs = [](const fs::path& p) {
        const auto status = ReadItemStatus(p.string());
        return status.ChangedNanoseconds;
    };
    for (int round = 0; round < 40; ++round) {
        // The temporary stream is closed at the end of the statement, so this change is complete
        // before the step is taken. The three statements must stay in this order.
        std::ofstream(before) << round;
        const auto step = StatusClockStep();
        std::ofstream(after) << round;
        // One tick is 100 nanoseconds. Subtracting the ticks of the Unix epoch and multiplying by
        // 100 gives the scale of ChangedNanoseconds: 10,000,000 ticks after the epoch become
        // 1,000,000,000 ns, one second.
        const std::int64_t stepNs = (step.UtcTicks() - DateTimeOffset::UnixEpochTicks) * 100;
        EXPECT_LT(changedNs(before), stepNs) << "round " << round;
        EXPECT_GE(changedNs(after), stepNs) << "round " << round;
    }
}
