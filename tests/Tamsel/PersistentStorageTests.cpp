/*
 * Checks how settings backups are written and read through PersistentStorage, using real files in
 * a temporary folder. Writing has to replace the earlier file as a whole or leave it as it was;
 * reading has three outcomes: a model, nullopt for a file without settings, or an exception.
 * Restore() and the Await calls drive the test dispatcher, so an asynchronous failure reaches the
 * test as an ordinary exception.
 */
#include "Models/SettingsBackupModel.h"
#include "Platform/LocalFolder.h"
#include "Platform/Storage/StorageErrors.h"
#include "Tamsel/PersistentStorage.h"
#include "TamselTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace Velmora::Tests {
namespace {

using Models::SettingsBackupModel;
using Tamsel::PersistentStorage;
using S = DataModel::Model::SettingsModel;

// The exact bytes expected of a backup: CRLF line ends, two-space indents and no line end after
// the closing brace. Enum members are stored as numbers, here 2 for SameSize and 1 for a disabled
// deletion prompt.
const std::string SevenLineBackup =
    "{\r\n"
    "  \"Deletion\": 0,\r\n"
    "  \"DuplicatesSelection\": 0,\r\n"
    "  \"ScanAlgorithmType\": 2,\r\n"
    "  \"ExcludeFileSizeFilter\": 0,\r\n"
    "  \"DeletionPromptMode\": 1\r\n"
    "}";

// ASCII text as UTF-16 little endian with its byte-order mark.
std::string Utf16Le(const std::string& ascii) {
    std::string out = "\xFF\xFE";
    // Adds the low byte first and then a zero high byte, so '{' becomes 7B 00. This is right for
    // ASCII alone.
    for (char c : ascii) out += {c, '\0'};
    return out;
}

// nullopt means that the file was read but held no settings. A bad or missing file throws instead.
std::optional<SettingsBackupModel> Restore(const std::filesystem::path& file) {
    return Await(PersistentStorage::GetUserSettingsFromFile<SettingsBackupModel>(file.string()));
}

class PersistentStorageTest : public ::testing::Test {
protected:
    // Installs the dispatcher before a test body starts its first task, since Await would do so
    // only once its argument exists.
    void SetUp() override { TestDispatcher(); }
    TempDir dir;
};

TEST_F(PersistentStorageTest, BackupIsTheSevenLineTextAndReadsBack) {
    SettingsBackupModel model;
    model.ScanAlgorithmType = S::ScanAlgorithm::SameSize;
    model.DeletionPromptMode = S::DeletionPrompt::Disable;
    // A longer earlier backup is replaced as a whole.
    auto file = dir.Write("JQPSettings.JQP", std::string(500, 'x'));

    Await(PersistentStorage::UpdateUserSettingsToFile(file.string(), model));

    // Comparing whole texts also proves that none of the 500 old characters remain behind the
    // shorter new text.
    EXPECT_EQ(ReadFile(file), SevenLineBackup);
    EXPECT_EQ(Restore(file), model);
}

TEST_F(PersistentStorageTest, ReplacingKeepsPermissionsAndSymbolicLinks) {
    auto real = dir.Write("real.JQP", "old");
    std::filesystem::permissions(real, std::filesystem::perms(0640));
    std::filesystem::create_symlink(real, dir.Path() / "link.JQP");

    // Writes through the link. The new text has to reach real.JQP, and putting a new file in place
    // of the link would break the first check below.
    Await(PersistentStorage::UpdateUserSettingsToFile((dir.Path() / "link.JQP").string(), SettingsBackupModel{}));

    EXPECT_TRUE(std::filesystem::is_symlink(dir.Path() / "link.JQP"));
    EXPECT_EQ(std::filesystem::status(real).permissions(), std::filesystem::perms(0640));
    EXPECT_EQ(Restore(real), SettingsBackupModel{});
    // The folder holds just the link and its target, so no helper file from the replacement is
    // left.
    EXPECT_EQ(FileNames(dir.Path()), (std::vector<std::string>{"link.JQP", "real.JQP"}));
}

TEST_F(PersistentStorageTest, ReadingRules) {
    // Arguments follow the order of the model's fields. An empty pair of braces gives the member
    // with value 0, which is also each field's default.
    auto make = [](S::DeletionMode d, S::DuplicatesAutoSelection a, S::ScanAlgorithm s, S::ExcludeFileSize e,
                   S::DeletionPrompt p) { return SettingsBackupModel{d, a, s, e, p}; };
    const SettingsBackupModel defaults{};
    struct Case {
        const char* name;
        std::string text;
        // nullopt and the defaults are different results: white space or a bare null gives
        // nullopt, while "{}" gives a model with default values.
        std::optional<SettingsBackupModel> expected;
    };
    // Unknown properties are skipped and numbers are not checked against the members, so 9 and -1
    // come back as the same numbers cast to the enum. An exactly spelled "Deletion" beats
    // "deletion", while other properties of that file still match in any letter case.
    const std::vector<Case> cases = {
        {"other letter case and unknown properties",
         R"({"deletion": 1, "Theme": 1, "Note": "x", "duplicatesSELECTION": 1, "ScanAlgorithmType": 3,
             "excludefilesizefilter": 4, "DeletionPromptMode": 1})",
         make(S::DeletionMode::Permanent, S::DuplicatesAutoSelection::Disable, S::ScanAlgorithm::SameNameSize,
              S::ExcludeFileSize::Large, S::DeletionPrompt::Disable)},
        {"the exact name wins over other letter case", R"({"deletion": 1, "Deletion": 0, "DELETIONPROMPTMODE": 1})",
         make(S::DeletionMode::RecycleBin, {}, {}, {}, S::DeletionPrompt::Disable)},
        {"missing properties keep their defaults", R"({"ScanAlgorithmType": 4})",
         make(S::DeletionMode::RecycleBin, S::DuplicatesAutoSelection::Enable, S::ScanAlgorithm::SameAppearance,
              S::ExcludeFileSize::None, S::DeletionPrompt::Enable)},
        {"members by name, exact or in other letter case",
         R"({"Deletion": "Permanent", "ScanAlgorithmType": "samename", "ExcludeFileSizeFilter": "Medium"})",
         make(S::DeletionMode::Permanent, S::DuplicatesAutoSelection::Enable, S::ScanAlgorithm::SameName,
              S::ExcludeFileSize::Medium, S::DeletionPrompt::Enable)},
        {"a number outside the members stays that number", R"({"ScanAlgorithmType": 9, "Deletion": -1})",
         make(static_cast<S::DeletionMode>(-1), S::DuplicatesAutoSelection::Enable, static_cast<S::ScanAlgorithm>(9),
              S::ExcludeFileSize::None, S::DeletionPrompt::Enable)},
        {"UTF-8 byte-order mark", "\xEF\xBB\xBF{\"Deletion\": 1}",
         make(S::DeletionMode::Permanent, {}, {}, {}, {})},
        {"UTF-16 with byte-order mark", Utf16Le(R"({"Deletion":1})"),
         make(S::DeletionMode::Permanent, {}, {}, {}, {})},
        {"only white space", " \r\n\t  ", std::nullopt},
        {"only Unicode white space", "\f\v\xC2\xA0\xE2\x80\xA8", std::nullopt},
        {"only null", "\r\n null ", std::nullopt},
        {"an object that is empty", "{}", defaults},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto file = dir.Write("case.JQP", c.text);
        EXPECT_EQ(Restore(file), c.expected);
    }
}

TEST_F(PersistentStorageTest, EmptyBackupGivesDefaultsAndWritesSettingsJson) {
    // This file is in the local data folder, away from the backup being restored.
    const auto settingsJson = std::filesystem::path(Platform::LocalFolder::Path()) / "Settings.json";
    const std::string zeros = "{\r\n  \"Deletion\": 0,\r\n  \"DuplicatesSelection\": 0,\r\n  \"ScanAlgorithmType\": 0,\r\n"
                              "  \"ExcludeFileSizeFilter\": 0,\r\n  \"DeletionPromptMode\": 0\r\n}";
    // A file of no bytes and one holding just a byte-order mark both count as empty. Unlike a file
    // of white space, they give the defaults and also store them.
    for (const std::string& empty : {std::string(), std::string("\xEF\xBB\xBF")}) {
        // Removed in each round, so the file read below must come from this restore. Removing a
        // missing file is not an error.
        std::filesystem::remove(settingsJson);
        auto file = dir.Write("empty.JQP", empty);

        EXPECT_EQ(Restore(file), SettingsBackupModel{});
        EXPECT_EQ(ReadFile(settingsJson), zeros);
        // The backup itself stays empty; the defaults go to Settings.json alone.
        EXPECT_EQ(ReadFile(file), empty);
    }
    // An earlier, longer Settings.json is replaced.
    std::ofstream(settingsJson, std::ios::binary) << std::string(300, ' ');
    Await(PersistentStorage::UpdateUserSettings(SettingsBackupModel{}));
    EXPECT_EQ(ReadFile(settingsJson), zeros);
}

TEST_F(PersistentStorageTest, BadBackupFilesFailAndStayUnchanged) {
    // 4294967296 is 2 to the power of 32: cut to 32 bits it would be 0, a valid member, so it has
    // to fail rather than wrap. The list in "Extra" is refused for its depth although the property
    // is unknown. The UTF-16 case ends after one byte of a two-byte unit.
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"not JSON", "Deletion = 1"},
        {"cut short", R"({"Deletion": 1,)"},
        {"two values", R"({"Deletion": 1} {})"},
        {"not an object", "[0, 1]"},
        {"a fraction", R"({"Deletion": 1.5})"},
        {"null for a number", R"({"Deletion": null})"},
        {"beyond 32 bits", R"({"Deletion": 4294967296})"},
        {"true for a number", R"({"DeletionPromptMode": true})"},
        {"an unknown member name", R"({"Deletion": "Sideways"})"},
        {"nested deeper than a backup can be", R"({"Extra": [1]})"},
        {"very deep nesting", std::string(200000, '[') + std::string(200000, ']')},
        {"invalid UTF-16", "\xFE\xFF\xD8"},
    };
    for (const auto& [name, text] : cases) {
        SCOPED_TRACE(name);
        auto file = dir.Write("bad.JQP", text);
        try {
            Restore(file);
            // Reached when the restore returns normally. It records a failure without throwing, so
            // the catch below does not hide it.
            ADD_FAILURE() << "no error";
        } catch (const std::exception& e) {
            // The message is checked as well as the exception, which EXPECT_THROW alone would not
            // do.
            EXPECT_NE(std::string(e.what()), "");
        }
        EXPECT_EQ(ReadFile(file), text);
    }
    // A missing file is a storage error and is not treated like an empty backup.
    EXPECT_THROW(Restore(dir.Path() / "missing.JQP"), Platform::Storage::StorageException);
}

TEST_F(PersistentStorageTest, FailedWriteLeavesTheEarlierBackup) {
    auto file = dir.Write("JQPSettings.JQP", SevenLineBackup);
    {
        // The new backup is far longer than 20 bytes, so the write cannot finish. The inner block
        // ends the limit before the checks that follow.
        FileSizeLimit limit(20);
        EXPECT_THROW(Await(PersistentStorage::UpdateUserSettingsToFile(file.string(), SettingsBackupModel{})),
                     Platform::Storage::StorageException);
    }
    EXPECT_EQ(ReadFile(file), SevenLineBackup);
    // No partly written file may stay beside the earlier backup.
    EXPECT_EQ(FileNames(dir.Path()), std::vector<std::string>{"JQPSettings.JQP"});
}

// A backup whose own name is near the file-name limit is still replaced as a whole.
TEST_F(PersistentStorageTest, AFileWithANameNearTheLengthLimitIsReplaced) {
    // 249 bytes, six short of the usual 255-byte limit for a file name. A temporary name made by
    // adding a longer ending to this one would not fit.
    const std::string name = std::string(245, 'n') + ".JQP";
    auto file = dir.Write(name, "old");
    Await(PersistentStorage::UpdateUserSettingsToFile(file.string(), SettingsBackupModel{}));
    EXPECT_EQ(Restore(file), SettingsBackupModel{});
    EXPECT_EQ(FileNames(dir.Path()), (std::vector<std::string>{name}));
}

} // namespace
} // namespace Velmora::Tests
