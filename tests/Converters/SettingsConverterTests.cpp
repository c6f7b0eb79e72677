/*
 * Checks the converters behind the settings controls, which read a field of the settings row in
 * Convert and store a changed field in ConvertBack. ConvertBack writes through the settings
 * service found in the Ioc locator and returns the row as it then stands in the store. The fixture
 * therefore sets up a data folder, the services, a migrated store and a scripted dialog host
 * before any converter runs. Rows are compared as arrays of nine numbers, so a change to a
 * neighbouring field shows as well. The later tests cover the warning for the SameAppearance
 * criterion and a store that cannot be written.
 */
#include "Converters/DeletionModeSettingsConverter.h"
#include "Converters/DeletionPromptConverter.h"
#include "Converters/DuplicatesAutoSelectionConverter.h"
#include "Converters/FileSizeExclusionConverter.h"
#include "Converters/ScanTypeConverter.h"
#include "Converters/ThemeConverter.h"
#include "Interfaces/IContentDialogService.h"
#include "Interfaces/IJQSettingsContextService.h"
#include "Interfaces/IMessageDialogService.h"
#include "Platform/Async/FireAndForget.h"
#include "Platform/Dialogs/ContentDialog.h"
#include "Platform/Mvvm/ServiceCollection.h"
#include "Platform/Preferences.h"
#include "Services/ContentDialogService.h"
#include "Services/DBContextService.h"
#include "Services/MessageDialogService.h"
#include "Shared/CoreAppSettings.h"
#include "Support/LogCapture.h"
#include "Support/ReadOnlyFile.h"
#include "Support/ScriptedDialogHost.h"
#include "Support/TestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>

namespace Velmora::Tests {
namespace {

using namespace Converters;
using DataModel::Model::SettingsModel;
using Platform::ContentDialogResult;
using Platform::Ioc;
using Platform::Preferences;

// The nine stored fields in row order.
using Fields = std::array<std::int32_t, 9>;
// The order of the entries here must agree with the positions in the Field enum below, since tests
// replace single entries by those positions.
Fields FieldsOf(const SettingsModel& m) {
    return {static_cast<std::int32_t>(m.Deletion),          static_cast<std::int32_t>(m.DuplicatesSelection),
            static_cast<std::int32_t>(m.FolderSelectionMode), static_cast<std::int32_t>(m.ScanServiceType),
            static_cast<std::int32_t>(m.ScanAlgorithmType), static_cast<std::int32_t>(m.DeletionPromptMode),
            static_cast<std::int32_t>(m.SortMethodType),    static_cast<std::int32_t>(m.ExcludeFileSizeFilter),
            static_cast<std::int32_t>(m.JQTheme)};
}
// Positions within Fields, unscoped so that they can index the array directly. Positions 2, 3 and
// 6 are left out because no case here changes the folder selection, the scan service type or the
// sort method.
enum Field { Deletion = 0, DuplicatesSelection = 1, ScanAlgorithmType = 4, DeletionPromptMode = 5, ExcludeFileSizeFilter = 7, JQTheme = 8 };

// The converter returns the whole row and not just the changed value, hence the cast to
// SettingsModel.
SettingsModel ConvertBack(const IValueConverter& converter, const std::any& value) {
    return std::any_cast<SettingsModel>(converter.ConvertBack(value, typeid(SettingsModel), {}, ""));
}

class SettingsConverterTest : public ::testing::Test {
protected:
    // The order matters: the locator is emptied before it is configured, because it refuses a
    // second provider, and the store is migrated before a test reads or writes a row.
    void SetUp() override {
        dispatcher_ = TestDispatcher();
        Ioc::Default().ResetForTests();
        Platform::ServiceCollection services;
        services.AddSingleton<Interfaces::IJQSettingsContextService, Services::DBContextService>();
        services.AddSingleton<Services::IContentDialogService, Services::ContentDialogService>();
        services.AddSingleton<Interfaces::IMessageDialogService, Services::MessageDialogService>();
        Ioc::Default().ConfigureServices(services.BuildServiceProvider());
        // A separate instance does the migration. The registered service sees the result because
        // both work on the same store in the data folder.
        Services::DBContextService().MigrateDB();
        host_ = ScriptedDialogHost::Install();
        // Collects exceptions from work that nobody awaits, which would otherwise not reach the
        // test. The handler captures this fixture, so TearDown has to remove it.
        Platform::UnhandledExceptions::SetHandler([this](std::exception_ptr e) { unhandled_.push_back(e); });
    }
    void TearDown() override {
        // Queued work runs first, while the handler, the dialog host and the services it may use
        // are still in place.
        dispatcher_->RunUntilIdle();
        Platform::UnhandledExceptions::SetHandler(nullptr);
        Platform::DialogHost::SetCurrent(nullptr);
        Ioc::Default().ResetForTests();
    }
    // The shared pointer is a temporary, but the reference stays valid because the container keeps
    // its singleton until the locator is reset.
    Interfaces::IJQSettingsContextService& Store() { return *Ioc::Default().GetService<Interfaces::IJQSettingsContextService>(); }
    // Stores a row whose every field holds value.
    void StoreAll(std::int32_t value) {
        // Starts from the stored row, so that everything outside the nine fields, such as the ID,
        // is kept for the update.
        auto row = Store().JQSettings();
        row.Deletion = static_cast<SettingsModel::DeletionMode>(value);
        row.DuplicatesSelection = static_cast<SettingsModel::DuplicatesAutoSelection>(value);
        row.FolderSelectionMode = static_cast<SettingsModel::FolderSelection>(value);
        row.ScanServiceType = static_cast<SettingsModel::ScanType>(value);
        row.ScanAlgorithmType = static_cast<SettingsModel::ScanAlgorithm>(value);
        row.DeletionPromptMode = static_cast<SettingsModel::DeletionPrompt>(value);
        row.SortMethodType = static_cast<SettingsModel::SortMethod>(value);
        row.ExcludeFileSizeFilter = static_cast<SettingsModel::ExcludeFileSize>(value);
        row.JQTheme = static_cast<SettingsModel::ThemeSelected>(value);
        Store().UpdateSettings(row);
    }

    // Declared first, so the data folder exists before the other members and goes away after them.
    ScopedDataDir data_;
    std::shared_ptr<Platform::ManualDispatcher> dispatcher_;
    std::shared_ptr<ScriptedDialogHost> host_;
    std::vector<std::exception_ptr> unhandled_;
    DeletionPromptConverter prompt_;
    FileSizeExclusionConverter fileSize_;
    ScanTypeConverter scanType_;
    DuplicatesAutoSelectionConverter autoSelection_;
    DeletionModeSettingsConverter deletionMode_;
    ThemeConverter theme_;
};

TEST_F(SettingsConverterTest, EachControlStoresExactlyItsFieldAndReturnsTheStoredRow) {
    struct Case {
        const char* name;
        const IValueConverter& converter;
        std::any value;
        std::int32_t start; // every field before the change
        Field field;
        std::int32_t stored;
    };
    // Each case starts from a value other than the one it stores, so a write that did not happen
    // cannot pass. The prompt switch is inverted: false stores 1 (Disable) and true stores 0
    // (Enable).
    const std::vector<Case> cases = {
        {"prompt off", prompt_, false, 0, DeletionPromptMode, 1},
        {"prompt on", prompt_, true, 1, DeletionPromptMode, 0},
        {"file size large", fileSize_, std::int32_t{4}, 1, ExcludeFileSizeFilter, 4},
        {"file size none", fileSize_, std::int32_t{0}, 1, ExcludeFileSizeFilter, 0},
        {"criterion name and size", scanType_, std::int32_t{3}, 1, ScanAlgorithmType, 3},
        {"manual checking", autoSelection_, std::int32_t{1}, 0, DuplicatesSelection, 1},
        {"permanent deletion", deletionMode_, std::int32_t{1}, 0, Deletion, 1},
        {"dark theme", theme_, std::int32_t{1}, 0, JQTheme, 1},
        {"light theme", theme_, std::int32_t{0}, 1, JQTheme, 0},
    };
    for (const auto& c : cases) {
        // Clears what an earlier theme case may have left, so that the check at the end of the
        // round sees this case alone.
        Preferences::Remove("ThemeOptionIndex");
        StoreAll(c.start);
        Fields expected;
        expected.fill(c.start);
        // For "file size large" this gives nine ones with the entry at position 7 replaced by 4.
        expected[c.field] = c.stored;
        const auto returned = ConvertBack(c.converter, c.value);
        EXPECT_EQ(FieldsOf(Store().JQSettings()), expected) << c.name;
        EXPECT_EQ(FieldsOf(returned), expected) << c.name;
        // The theme is also kept for the next start; nothing else touches that preference.
        if (c.field == JQTheme)
            EXPECT_EQ(Preferences::GetInt32("ThemeOptionIndex"), c.stored) << c.name;
        else
            EXPECT_FALSE(Preferences::Contains("ThemeOptionIndex")) << c.name;
    }
    // No choice in this table may open a dialog. That includes criterion 3; the warning belongs to
    // criterion 4.
    EXPECT_TRUE(host_->Shown.empty());
}

TEST_F(SettingsConverterTest, AnIndexOutsideTheOptionListStoresNothing) {
    struct Case {
        const char* name;
        const IValueConverter& converter;
        std::int32_t index;
    };
    // An index of -1 is what a list control usually reports when nothing is selected. File size
    // takes 0 to 4, so 5 is the first index past its list; checking, deletion and theme have two
    // options, so 2 is already outside.
    const std::vector<Case> cases = {
        {"file size lost selection", fileSize_, -1},  {"file size past the list", fileSize_, 5},
        {"criterion lost selection", scanType_, -1},  {"criterion past the list", scanType_, 7},
        {"checking lost selection", autoSelection_, -1}, {"checking past the list", autoSelection_, 2},
        {"deletion lost selection", deletionMode_, -1},  {"deletion past the list", deletionMode_, 2},
        {"theme lost selection", theme_, -1},           {"theme past the list", theme_, 2},
    };
    // Ones and not zeros, so that falling back to the first option would show as a change.
    StoreAll(1);
    Fields expected;
    expected.fill(1);
    for (const auto& c : cases) {
        // The rejected index raises no error: the caller gets the stored row back unchanged.
        EXPECT_EQ(FieldsOf(ConvertBack(c.converter, c.index)), expected) << c.name;
        EXPECT_EQ(FieldsOf(Store().JQSettings()), expected) << c.name;
    }
    EXPECT_FALSE(Preferences::Contains("ThemeOptionIndex"));
    EXPECT_TRUE(host_->Shown.empty());
}

TEST_F(SettingsConverterTest, AValueOfTheWrongTypeFailsBeforeAnythingIsStored) {
    StoreAll(1);
    // Nothing is converted between types: an integer is no bool for the prompt, and neither false
    // nor the text "2" is an index.
    EXPECT_THROW(ConvertBack(prompt_, std::int32_t{0}), std::bad_any_cast);
    EXPECT_THROW(ConvertBack(theme_, false), std::bad_any_cast);
    EXPECT_THROW(ConvertBack(fileSize_, std::string("2")), std::bad_any_cast);
    Fields expected;
    expected.fill(1);
    EXPECT_EQ(FieldsOf(Store().JQSettings()), expected);
    // The theme converter also keeps a preference outside the store, so the failed theme change
    // has to be checked there too.
    EXPECT_FALSE(Preferences::Contains("ThemeOptionIndex"));
}

TEST_F(SettingsConverterTest, ConvertReadsTheFieldOfARowAndDefaultsForAnythingElse) {
    SettingsModel row;
    row.DeletionPromptMode = SettingsModel::DeletionPrompt::Disable;
    row.ExcludeFileSizeFilter = SettingsModel::ExcludeFileSize::Medium;
    row.ScanAlgorithmType = SettingsModel::ScanAlgorithm::SameAppearance;
    row.DuplicatesSelection = SettingsModel::DuplicatesAutoSelection::Disable;
    row.Deletion = SettingsModel::DeletionMode::Permanent;
    row.JQTheme = SettingsModel::ThemeSelected::Dark;
    // The target type is int in each call, yet the prompt converter still gives a bool; the result
    // type does not follow the argument.
    auto convert = [](const IValueConverter& c, const std::any& v) { return c.Convert(v, typeid(int), {}, ""); };
    EXPECT_EQ(std::any_cast<bool>(convert(prompt_, row)), false);
    EXPECT_EQ(std::any_cast<bool>(convert(prompt_, SettingsModel{})), true);
    EXPECT_EQ(std::any_cast<bool>(convert(prompt_, std::string("row"))), true);
    // The expected numbers are the values of the enumerators set above, for example Medium as 3
    // and SameAppearance as 4. None of them is 0, so they cannot be confused with the default that
    // an empty value gives.
    const std::vector<std::pair<const IValueConverter*, std::int32_t>> indexes = {
        {&fileSize_, 3}, {&scanType_, 4}, {&autoSelection_, 1}, {&deletionMode_, 1}, {&theme_, 1}};
    for (const auto& [converter, expected] : indexes) {
        EXPECT_EQ(std::any_cast<std::int32_t>(convert(*converter, row)), expected);
        EXPECT_EQ(std::any_cast<std::int32_t>(convert(*converter, std::any{})), 0);
    }
}

TEST_F(SettingsConverterTest, SameAppearanceWarnsUntilTheUserAsksNotToBeReminded) {
    // OK and Cancel keep the warning coming; the close button ("don't remind me") stops it.
    for (auto answer : {ContentDialogResult::Primary, ContentDialogResult::Secondary, ContentDialogResult::None}) {
        // Puts the criterion back to 0, so that each round really changes it to 4.
        StoreAll(0);
        const auto returned = ConvertBack(scanType_, std::int32_t{4});
        // Returned while the warning is still open.
        ASSERT_TRUE(host_->HasOpenDialog());
        EXPECT_EQ(returned.ScanAlgorithmType, SettingsModel::ScanAlgorithm::SameAppearance);
        EXPECT_FALSE(Shared::CoreAppSettings::DontShowSameAppearanceWarning());
        host_->Answer(answer);
        // What follows the answer runs on the dispatcher, so the flag is only up to date after the
        // queue has been worked off.
        dispatcher_->RunUntilIdle();
        EXPECT_EQ(Shared::CoreAppSettings::DontShowSameAppearanceWarning(), answer == ContentDialogResult::None);
        EXPECT_EQ(Store().JQSettings().ScanAlgorithmType, SettingsModel::ScanAlgorithm::SameAppearance);
    }
    EXPECT_EQ(host_->Shown.size(), 3u);
    StoreAll(0);
    ConvertBack(scanType_, std::int32_t{4});
    // Still three dialogs after the fourth choice: the warning stays away, while the criterion is
    // stored as before.
    EXPECT_EQ(host_->Shown.size(), 3u);
    EXPECT_EQ(Store().JQSettings().ScanAlgorithmType, SettingsModel::ScanAlgorithm::SameAppearance);
    EXPECT_TRUE(unhandled_.empty());
}

TEST_F(SettingsConverterTest, SameAppearanceChosenWhileAnotherDialogIsOpenIsStoredWithoutAWarning) {
    Platform::ContentDialog other;
    // Left unanswered on purpose, so that this dialog is open while the converter runs.
    auto open = other.ShowAsync();
    ASSERT_TRUE(Platform::ContentDialog::IsAnyOpen());
    ConvertBack(scanType_, std::int32_t{4});
    dispatcher_->RunUntilIdle();
    // The single dialog shown is the one opened by the test itself.
    EXPECT_EQ(host_->Shown.size(), 1u);
    EXPECT_EQ(Store().JQSettings().ScanAlgorithmType, SettingsModel::ScanAlgorithm::SameAppearance);
    EXPECT_TRUE(unhandled_.empty());
    // The dialog is closed and its task awaited before the local objects go, so no open dialog is
    // carried into the next test.
    host_->Answer(ContentDialogResult::None);
    Await(std::move(open));
}

TEST_F(SettingsConverterTest, AStoreThatRefusesTheChangeLeavesTheStoredValues) {
    StoreAll(0);
    // Takes effect after StoreAll, which still has to write, and lasts to the end of the test;
    // reading the row goes on working.
    ReadOnlyFile readOnly((data_.Dir().Path() / "data.db").string());
    if (!readOnly.ReadOnly()) GTEST_SKIP() << "cannot make a file read-only here";
    LogCapture log;
    // A refused write does not throw. The returned row is the stored one, so it still holds the
    // old value, and a control fed from it falls back to what is really saved.
    EXPECT_EQ(ConvertBack(deletionMode_, std::int32_t{1}).Deletion, SettingsModel::DeletionMode::RecycleBin);
    EXPECT_EQ(ConvertBack(prompt_, false).DeletionPromptMode, SettingsModel::DeletionPrompt::Enable);
    // The theme preference is written all the same.
    EXPECT_EQ(ConvertBack(theme_, std::int32_t{1}).JQTheme, SettingsModel::ThemeSelected::Light);
    EXPECT_EQ(Preferences::GetInt32("ThemeOptionIndex"), 1);
    // One logged error for each of the three refused changes.
    EXPECT_EQ(log.Errors().size(), 3u);
    // The braces set all nine entries to 0, the value StoreAll wrote at the start.
    Fields expected{};
    EXPECT_EQ(FieldsOf(Store().JQSettings()), expected);
}

} // namespace
} // namespace Velmora::Tests
