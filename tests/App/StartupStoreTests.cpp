// A store that cannot be used at start is named to the user, who moves it aside or quits;
// nothing of the user's is deleted or overwritten without that choice.
#include "App/StartupStore.h"
#include "DataModel/Context/StorageContext.h"
#include "Platform/InstanceLock.h"
#include "Services/DBContextService.h"
#include "Support/TestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace Velmora::Tests {
namespace {

namespace fs = std::filesystem;

// Reads in binary mode, so that a before and after comparison is exact to the byte. A file that
// cannot be opened gives an empty string, not an error.
std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// One call of the question callback. Keeping them in a vector lets a test check how often the user
// was asked as well as what was shown.
struct Asked {
    std::string Text;
    std::vector<std::string> Buttons;
};

// A store with settings the user set, so losing them would show.
void MakeStoreWithSettings() {
    Services::DBContextService db;
    db.MigrateDB();
    auto settings = db.JQSettings();
    settings.JQTheme = DataModel::Model::SettingsModel::ThemeSelected::Dark;
    db.UpdateSettings(settings);
    // Closes the connection so that the caller can damage, compare or reopen the files without a
    // handle left over from this helper.
    DataModel::Context::StorageContext::CloseConnection();
}

// Runs each kind of damage twice, each time in a fresh data folder: answer 1 must leave everything
// as it was, answer 0 must keep the damaged store under a new name and start with a working one.
TEST(StartupStoreTest, ADamagedStoreIsNamedAndMovedAsideOnlyWhenChosen) {
    struct Case {
        const char* name;
        // Receives the path of data.db before anything exists there; each case creates what it
        // needs.
        std::function<void(const fs::path& db)> damage;
    };
    const std::vector<Case> cases = {
        {"truncated",
         [](const fs::path& db) {
             MakeStoreWithSettings();
             const auto bytes = ReadAll(db);
             // The side files go too, because SQLite could otherwise bring back content from the
             // write-ahead log. The bytes were read beforehand, and fs::remove accepts a file that
             // is not there.
             fs::remove(fs::path(db.string() + "-wal"));
             fs::remove(fs::path(db.string() + "-shm"));
             std::ofstream(db, std::ios::binary | std::ios::trunc) << bytes.substr(0, 1000);
         }},
        {"garbage", [](const fs::path& db) { std::ofstream(db, std::ios::binary) << std::string(8192, 'g'); }},
        {"a folder", [](const fs::path& db) { fs::create_directory(db); }},
    };
    for (const auto& c : cases) {
        for (const int answer : {1, 0}) { // quit, then move aside
            ScopedDataDir data;
            const auto db = data.Dir().Path() / "data.db";
            c.damage(db);
            // A folder has no bytes to compare, so the word "folder" stands for it here and in the
            // comparisons below.
            const auto before = fs::is_directory(db) ? std::string("folder") : ReadAll(db);
            std::vector<Asked> asked;
            const bool goOn = App::StartupStore::Prepare(
                [&](const std::string&, const std::string& text, const std::vector<std::string>& buttons) {
                    asked.push_back({text, buttons});
                    return answer;
                });
            // Stops the test unless there was exactly one question, since the next lines index
            // asked[0].
            ASSERT_EQ(asked.size(), 1U) << c.name;
            EXPECT_NE(asked[0].Text.find(db.string()), std::string::npos) << c.name << ": " << asked[0].Text;
            EXPECT_EQ(asked[0].Buttons.size(), 2U) << c.name;
            std::vector<fs::path> aside;
            // rfind with position 0 matches only at the start of the name, so whatever follows the
            // prefix is left open.
            for (const auto& entry : fs::directory_iterator(data.Dir().Path()))
                if (entry.path().filename().string().rfind("data.db.damaged-", 0) == 0) aside.push_back(entry.path());
            if (answer == 1) {
                EXPECT_FALSE(goOn) << c.name;
                EXPECT_TRUE(aside.empty()) << c.name;
                EXPECT_EQ(fs::is_directory(db) ? std::string("folder") : ReadAll(db), before) << c.name;
                continue;
            }
            EXPECT_TRUE(goOn) << c.name;
            ASSERT_EQ(aside.size(), 1U) << c.name;
            EXPECT_EQ(fs::is_directory(aside[0]) ? std::string("folder") : ReadAll(aside[0]), before) << c.name;
            // The new store works.
            Services::DBContextService service;
            // Reading the settings row proves that a usable store now stands where the damaged one
            // was.
            EXPECT_EQ(service.JQSettings().ID, 1) << c.name;
            // Without this the connection would outlast the data folder of this round, and the
            // next round works in another one.
            DataModel::Context::StorageContext::CloseConnection();
        }
    }
}

TEST(StartupStoreTest, AFirstStartMakesTheStoreInWriteAheadLogMode) {
    ScopedDataDir data;
    // The callback answers 1, which means quit, so a question asked on a first start would turn
    // the result to false.
    EXPECT_TRUE(App::StartupStore::Prepare([](const auto&, const auto&, const auto&) { return 1; }));
    DataModel::Context::StorageContext context;
    auto& mode = context.Statement("PRAGMA journal_mode");
    ASSERT_TRUE(mode.executeStep());
    EXPECT_EQ(mode.getColumn(0).getString(), "wal");
    // The statement is only borrowed by reference, so leaving the test does not end it; the reset
    // finishes the read.
    mode.tryReset();
}

TEST(StartupStoreTest, AGoodStoreAsksNothing) {
    ScopedDataDir data;
    MakeStoreWithSettings();
    bool asked = false;
    EXPECT_TRUE(App::StartupStore::Prepare([&](const auto&, const auto&, const auto&) {
        asked = true;
        // Answer 0 is the one that moves a store aside, so a needless question would also lose the
        // Dark theme checked below.
        return 0;
    }));
    EXPECT_FALSE(asked);
    EXPECT_EQ(Services::DBContextService().JQSettings().JQTheme, DataModel::Model::SettingsModel::ThemeSelected::Dark);
    DataModel::Context::StorageContext::CloseConnection();
}

TEST(StartupStoreTest, UnprivilegedAnUnwritableDataFolderCanOnlyBeQuit) {
    if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind root; the unprivileged run covers this";
    ScopedDataDir data;
    MakeStoreWithSettings();
    const auto before = ReadAll(data.Dir().Path() / "data.db");
    std::vector<Asked> asked;
    ::chmod(data.Str().c_str(), 0500);
    // With mode 0500 the folder can be read and entered, but no file can be created, renamed or
    // removed in it.
    const bool goOn = App::StartupStore::Prepare(
        [&](const std::string&, const std::string& text, const std::vector<std::string>& buttons) {
            asked.push_back({text, buttons});
            return 0;
        });
    ::chmod(data.Str().c_str(), 0700);
    // Write permission is back before the first check, because a failing ASSERT leaves the test at
    // once and the folder could then not be cleaned up.
    EXPECT_FALSE(goOn);
    ASSERT_EQ(asked.size(), 1U);
    EXPECT_NE(asked[0].Text.find(data.Str()), std::string::npos) << asked[0].Text;
    // Moving the store aside needs a rename in this same folder, so quitting is the one choice
    // offered, and index 0 now means quit.
    EXPECT_EQ(asked[0].Buttons.size(), 1U);
    EXPECT_EQ(ReadAll(data.Dir().Path() / "data.db"), before);
}

TEST(InstanceLockTest, TheDataFolderIsHeldByOneProcessUntilItEndsEvenByAKill) {
    ScopedDataDir data;
    // The pipe makes the parent wait until the child has tried for the lock; without it the two
    // attempts would race.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child stays in this block, holding the lock while it pauses. It must not return into
    // GoogleTest, where it would run the remaining tests and the parent's cleanup a second time.
    if (child == 0) {
        auto outcome = Platform::InstanceLock::Outcome::Unavailable;
        auto lock = Platform::InstanceLock::TryAcquire(data.Str(), outcome);
        char b = outcome == Platform::InstanceLock::Outcome::Acquired ? 'y' : 'n';
        [[maybe_unused]] auto n = ::write(ready[1], &b, 1);
        ::pause();
        ::_exit(0);
    }
    char b = 0;
    ASSERT_EQ(::read(ready[0], &b, 1), 1);
    EXPECT_EQ(b, 'y');
    // Starts with the opposite of what is expected, so the check fails if TryAcquire leaves the
    // outcome untouched.
    auto outcome = Platform::InstanceLock::Outcome::Acquired;
    EXPECT_EQ(Platform::InstanceLock::TryAcquire(data.Str(), outcome), nullptr);
    EXPECT_EQ(outcome, Platform::InstanceLock::Outcome::HeldElsewhere);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    // SIGKILL gives the child no chance to release anything, and waitpid returns only after it has
    // ended, so this success shows that the lock goes with the process.
    EXPECT_NE(Platform::InstanceLock::TryAcquire(data.Str(), outcome), nullptr);
    EXPECT_EQ(outcome, Platform::InstanceLock::Outcome::Acquired);
    ::close(ready[0]);
    ::close(ready[1]);
}

} // namespace
} // namespace Velmora::Tests
