#include "Platform/Storage/StorageInternal.h"
#include "StorageTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

using namespace Velmora::Tests;
namespace fs = std::filesystem;

namespace {

// Runs check in a child process with its own mount namespace, in which `drive` is a fresh
// tmpfs: a second drive beside the one holding the home trash. The child reports the
// failures it found ("" for none, "skip" when no drive can be mounted here).
std::string OnOwnDrive(const fs::path& drive, const std::function<std::string()>& check) {
    return ReportFromChild([&]() -> std::string {
        if (::unshare(CLONE_NEWNS) != 0 || ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("velmora-test", drive.c_str(), "tmpfs", 0, "mode=0755") != 0) {
            return "skip";
        }
        try {
            return check();
        } catch (const std::exception& e) {
            return std::string("threw: ") + e.what();
        }
    });
}

std::string Uid() { return std::to_string(::getuid()); }

} // namespace

// A file on another drive reached through a link goes to that drive's own trash, recorded
// by its place below the drive's top folder, where a file manager finds and restores it.
TEST(StorageTrashDrive, AnItemReachedThroughALinkGoesToItsDrivesTopTrash) {
    TempDir dir;
    const auto drive = dir.MakeDir("drive");
    const auto home = dir.MakeDir("home");
    const std::string report = OnOwnDrive(drive, [&]() -> std::string {
        fs::create_directories(drive / "Photos");
        { std::ofstream(drive / "Photos" / "a.jpg") << "picture"; }
        fs::create_directory_symlink(drive / "Photos", home / "Pictures");
        Velmora::Platform::Storage::Internal::MoveToTrash((home / "Pictures" / "a.jpg").string());
        std::string failures;
        const auto trash = drive / (".Trash-" + Uid());
        if (fs::exists(drive / "Photos" / "a.jpg")) failures += "the file is still in place; ";
        if (ReadFile(trash / "files" / "a.jpg") != "picture") failures += "not in the drive's trash; ";
        if (ReadFile(trash / "info" / "a.jpg.trashinfo").find("\nPath=Photos/a.jpg\n") == std::string::npos)
            failures += "record: " + ReadFile(trash / "info" / "a.jpg.trashinfo") + "; ";
        if (fs::exists(drive / "Photos" / (".Trash-" + Uid()))) failures += "a trash folder inside the linked folder; ";
        return failures;
    });
    if (report == "skip") GTEST_SKIP() << "no drive can be mounted here";
    EXPECT_EQ(report, "");
}

// A per-user trash folder on a shared drive that another user made first is not used: the
// deletion is refused and the file stays where it was.
TEST(StorageTrashDrive, ATrashFolderOfAnotherOwnerIsRefused) {
    if (!RunningAsRoot()) GTEST_SKIP() << "making a folder of another owner needs root";
    TempDir dir;
    const auto drive = dir.MakeDir("drive");
    const std::string report = OnOwnDrive(drive, [&]() -> std::string {
        const std::string uid = Uid();
        struct Case {
            const char* what;
            fs::path foreign; // the part that belongs to someone else
        } cases[] = {
            {"trash folder", drive / (".Trash-" + uid)},
            {"files part", drive / (".Trash-" + uid) / "files"},
        };
        std::string failures;
        for (const auto& c : cases) {
            fs::remove_all(drive / (".Trash-" + uid));
            { std::ofstream(drive / "b.txt") << "keep"; }
            fs::create_directories(drive / (".Trash-" + uid) / "files");
            fs::create_directories(drive / (".Trash-" + uid) / "info");
            fs::permissions(c.foreign, fs::perms::all);
            if (::chown(c.foreign.c_str(), 65534, 65534) != 0) return "chown failed";
            try {
                Velmora::Platform::Storage::Internal::MoveToTrash((drive / "b.txt").string());
                failures += std::string(c.what) + ": the deletion was not refused; ";
            } catch (const std::exception&) {
            }
            if (ReadFile(drive / "b.txt") != "keep") failures += std::string(c.what) + ": the file moved; ";
            if (!fs::is_empty(drive / (".Trash-" + uid) / "info")) failures += std::string(c.what) + ": a record was left; ";
        }
        return failures;
    });
    if (report == "skip") GTEST_SKIP() << "no drive can be mounted here";
    EXPECT_EQ(report, "");
}
