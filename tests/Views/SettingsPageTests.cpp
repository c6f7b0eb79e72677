/*
 * Drives the settings page in a test window and checks it against the stored settings, folders and
 * extensions. A user action reaches the page, which writes through a counting wrapper into the
 * fixture's store. The tests read the result straight from that store, so their own reads and
 * set-up writes leave the count alone. Services and pages are registered before a page is opened,
 * and the store outlives the single page, so a later page can show what an earlier one saved.
 */
#include "PageHarness.h"
#include "Platform/Resources.h"
#include "Support/ScrollIntoView.h"
#include "Support/StoreServices.h"
#include "Support/TestSupport.h"
#include "ViewModels/StoreAndDialogServices.h"
#include "Shared/CoreAppSettings.h"
#include "Views/Navigation/PageRegistry.h"
#include "Views/Pages/SettingsPage.h"

#include <QAccessible>
#include <QMetaObject>
#include <QTest>

#include <algorithm>

#include <gtest/gtest.h>

namespace Velmora::Tests {
namespace {

using DataModel::Model::SettingsModel;

// The settings store with a count of its writes; it can be told to refuse them (the real
// store logs a failed write and keeps the row).
class CountingSettings : public Interfaces::IJQSettingsContextService {
public:
    explicit CountingSettings(std::shared_ptr<Interfaces::IJQSettingsContextService> inner) : inner_(std::move(inner)) {}
    SettingsModel JQSettings() override { return inner_->JQSettings(); }
    // The attempt is counted before the refusal is checked, so a refused write still raises Writes
    // while the stored row stays as it was.
    void UpdateSettings(const SettingsModel& settings) override {
        ++Writes;
        if (!Refuse) inner_->UpdateSettings(settings);
    }
    int Writes = 0;
    bool Refuse = false;

private:
    // The same store object the fixture holds as db_: what the page writes through this wrapper
    // can be read there at once, and a write made on db_ directly is not counted.
    std::shared_ptr<Interfaces::IJQSettingsContextService> inner_;
};

// Puts the counting wrapper between the pages and the store, and offers helpers that act on
// controls by name as a user would.
class SettingsPageTest : public PageServicesTest {
protected:
    void SetUp() override {
        // The base set-up comes first because the wrapper below copies the db_ pointer as it
        // stands at that moment.
        PageServicesTest::SetUp();
        PageHarness::Application();
        settings_ = std::make_shared<CountingSettings>(db_);
        // The wrapper is registered as the settings service in place of db_ itself; without that,
        // the write counts in the tests would stay at 0.
        RegisterStoreServices(db_, settings_);
        Views::RegisterPages();
    }
    // Returns null if the current page is of another type. A failed navigation is recorded but
    // does not stop the test, so callers assert on the pointer before going on.
    Views::SettingsPage* Open(PageHarness& harness) {
        EXPECT_TRUE(harness.Navigate("SettingsPage"));
        return qobject_cast<Views::SettingsPage*>(harness.RootFrame()->currentPage());
    }
    // What the user's choice in a combo box does: the index changes, then activated.
    static void Choose(PageHarness& harness, QQuickItem* combo, int index) {
        // An ASSERT leaves this helper only; the calling test carries on with its next check.
        ASSERT_NE(combo, nullptr);
        combo->setProperty("currentIndex", index);
        // Setting currentIndex from code does not emit activated, which a combo box sends only for
        // a user's choice, so the signal is raised by hand.
        QMetaObject::invokeMethod(combo, "activated", Q_ARG(int, index));
        harness.Pump();
    }
    // Scrolls the page so the item is in view (as the user would), then clicks it.
    static void ScrollAndClick(PageHarness& harness, const char* name) {
        auto* item = harness.Find(QString::fromLatin1(name));
        ASSERT_NE(item, nullptr) << name;
        ScrollIntoView(item);
        // The pump lets the scroll take effect before the click is aimed at the item.
        harness.Pump();
        harness.Click(item);
    }
    static int Shown(PageHarness& harness, const char* name) {
        return harness.Find(QString::fromLatin1(name))->property("currentIndex").toInt();
    }

    std::shared_ptr<CountingSettings> settings_;
};

// The position in this array is the key that ties a control to its value: Fields and the expected
// and choices lists use the same order, so a new combo box needs an entry at the same place in
// each.
constexpr const char* kCombos[] = {"FileExclusionOptions", "ScanTypeAlgoOptions", "DuplicatesAutoSelectionOptions",
                                   "deletion_mode_comboBox", "themes_comboBox"};

// The stored row's value of each combo box, in kCombos order.
std::vector<int> Fields(const SettingsModel& row) {
    // The enum values are compared directly with combo box indexes, so the order of entries in a
    // list has to match its enum. Medium, for example, is 3 and must be the entry at index 3.
    return {static_cast<int>(row.ExcludeFileSizeFilter), static_cast<int>(row.ScanAlgorithmType),
            static_cast<int>(row.DuplicatesSelection), static_cast<int>(row.Deletion), static_cast<int>(row.JQTheme)};
}

TEST_F(SettingsPageTest, ControlsShowTheStoredRowAndEachUserChangeStoresExactlyItsField) {
    // Starts from the stored row and changes all the compared fields but the theme, which keeps
    // its initial value, expected as 0 below.
    auto row = db_->JQSettings();
    row.ExcludeFileSizeFilter = SettingsModel::ExcludeFileSize::Medium;
    row.ScanAlgorithmType = SettingsModel::ScanAlgorithm::SameSize;
    row.DuplicatesSelection = SettingsModel::DuplicatesAutoSelection::Disable;
    row.Deletion = SettingsModel::DeletionMode::Permanent;
    row.DeletionPromptMode = SettingsModel::DeletionPrompt::Disable;
    // Written on db_ rather than through the wrapper, so the count is still 0 when the page opens.
    db_->UpdateSettings(row);

    PageHarness harness;
    auto* page = Open(harness);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(settings_->Writes, 0) << "loading the page writes nothing";
    std::vector<int> expected = {3, 2, 1, 1, 0};
    for (std::size_t i = 0; i < std::size(kCombos); ++i) EXPECT_EQ(Shown(harness, kCombos[i]), expected[i]) << kCombos[i];
    auto* toggle = harness.Find("DeletionPromptToggle");
    ASSERT_NE(toggle, nullptr);
    EXPECT_FALSE(toggle->property("checked").toBool());

    // Each choice stores its own field only, and every control then shows the stored row.
    const std::vector<int> choices = {1, 3, 0, 0, 1};
    // Each choice differs from the value shown before it (3 to 1, 2 to 3, 1 to 0, 1 to 0, 0 to 1),
    // so each pass is a real change. After the first pass the row reads 1, 2, 1, 1, 0 and after
    // the last 1, 3, 0, 0, 1.
    for (std::size_t i = 0; i < std::size(kCombos); ++i) {
        SCOPED_TRACE(kCombos[i]);
        // Taken anew in each pass, so an extra write is reported against the combo box that caused
        // it.
        const int writes = settings_->Writes;
        Choose(harness, harness.Find(QString::fromLatin1(kCombos[i])), choices[i]);
        expected[i] = choices[i];
        EXPECT_EQ(settings_->Writes, writes + 1);
        EXPECT_EQ(Fields(db_->JQSettings()), expected);
        // All five controls are checked after each choice, not just the changed one, to catch a
        // refresh that disturbs a neighbour.
        for (std::size_t j = 0; j < std::size(kCombos); ++j) EXPECT_EQ(Shown(harness, kCombos[j]), expected[j]) << kCombos[j];
    }
    EXPECT_EQ(Shared::CoreAppSettings::ThemeOptionIndex(), 1) << "the theme is kept for the next start";

    // The row was stored with the prompt disabled, so the first click turns it on and the second
    // turns it off again.
    harness.Click(toggle);
    EXPECT_EQ(db_->JQSettings().DeletionPromptMode, SettingsModel::DeletionPrompt::Enable);
    EXPECT_TRUE(toggle->property("checked").toBool());
    harness.Click(toggle);
    EXPECT_EQ(db_->JQSettings().DeletionPromptMode, SettingsModel::DeletionPrompt::Disable);
    // The two toggle writes must leave the combo box fields as the loop left them.
    EXPECT_EQ(Fields(db_->JQSettings()), expected);
    EXPECT_TRUE(unhandled_.empty());
}

TEST_F(SettingsPageTest, NoSelectionOrAnIndexOutsideTheListStoresNothingAndARefusedWriteShowsTheStoredValue) {
    PageHarness harness;
    auto* page = Open(harness);
    ASSERT_NE(page, nullptr);
    const auto stored = Fields(db_->JQSettings());
    for (const char* name : kCombos) {
        // -1 is a combo box without a selection, and 7 lies past the end of these lists.
        for (int index : {-1, 7}) {
            SCOPED_TRACE(std::string(name) + " " + std::to_string(index));
            Choose(harness, harness.Find(QString::fromLatin1(name)), index);
            // One page serves all ten passes, so the count has to stay at 0 throughout.
            EXPECT_EQ(settings_->Writes, 0);
            EXPECT_EQ(Fields(db_->JQSettings()), stored);
            // The untouched row holds 0 in all five fields, so 0 is the stored value for each
            // control here.
            EXPECT_EQ(Shown(harness, name), 0) << "the control shows the stored value again";
        }
    }
    // From here the wrapper counts the attempt but drops it. The choice of 1 therefore gives one
    // write, an unchanged row, and a control that has to go back from 1 to 0.
    settings_->Refuse = true;
    Choose(harness, harness.Find("deletion_mode_comboBox"), 1);
    EXPECT_EQ(settings_->Writes, 1);
    EXPECT_EQ(Shown(harness, "deletion_mode_comboBox"), 0);
    // The click flips the toggle, the write is refused, and the refresh from the stored row must
    // turn it on again.
    harness.Click(harness.Find("DeletionPromptToggle"));
    EXPECT_TRUE(harness.Find("DeletionPromptToggle")->property("checked").toBool());
    EXPECT_TRUE(unhandled_.empty());
}

// Switch access and screen readers act through the accessibility actions; each way a value
// changes stores it exactly once, and the refresh from the stored row stores nothing.
TEST_F(SettingsPageTest, AccessibilityActionsAndKeysStoreEachChangeOnce) {
    PageHarness harness;
    ASSERT_NE(Open(harness), nullptr);
    // The ASSERTs return from the lambda only, so a missing action is reported and the test goes
    // on to the checks after the call.
    auto act = [&](QQuickItem* item, const QString& action) {
        auto* accessible = QAccessible::queryAccessibleInterface(item);
        ASSERT_NE(accessible, nullptr);
        ASSERT_NE(accessible->actionInterface(), nullptr);
        // doAction returns nothing, so an unsupported action could pass unnoticed; the name is
        // looked up first.
        ASSERT_TRUE(accessible->actionInterface()->actionNames().contains(action)) << action.toStdString();
        accessible->actionInterface()->doAction(action);
        harness.Pump();
    };
    auto* toggle = harness.Find("DeletionPromptToggle");
    ASSERT_NE(toggle, nullptr);
    ASSERT_TRUE(toggle->property("checked").toBool());
    act(toggle, QAccessibleActionInterface::toggleAction());
    EXPECT_EQ(settings_->Writes, 1);
    EXPECT_EQ(db_->JQSettings().DeletionPromptMode, SettingsModel::DeletionPrompt::Disable);
    // Press has to work like toggle: the first action took the prompt from on to off, and this one
    // brings it back, with one write each.
    act(toggle, QAccessibleActionInterface::pressAction());
    EXPECT_EQ(settings_->Writes, 2);
    EXPECT_EQ(db_->JQSettings().DeletionPromptMode, SettingsModel::DeletionPrompt::Enable);
    EXPECT_TRUE(toggle->property("checked").toBool());

    // A combo box: Press opens its list, Press on an entry chooses it.
    auto* mode = harness.Find("deletion_mode_comboBox");
    ASSERT_NE(mode, nullptr);
    act(mode, QAccessibleActionInterface::pressAction());
    auto* popup = mode->property("popup").value<QObject*>();
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(popup->property("visible").toBool());
    QQuickItem* entry = nullptr;
    // The entry may not exist as soon as the list opens, so it is looked for after each of up to
    // 50 pumps, stopping once it is found.
    for (int i = 0; i < 50 && !entry; ++i) {
        harness.Pump();
        entry = harness.Find("comboEntry1");
    }
    ASSERT_NE(entry, nullptr);
    act(entry, QAccessibleActionInterface::pressAction());
    // The count goes from 2 to 3 across both presses, so opening the list must not store anything.
    EXPECT_EQ(settings_->Writes, 3);
    EXPECT_EQ(db_->JQSettings().Deletion, SettingsModel::DeletionMode::Permanent);
    EXPECT_EQ(Shown(harness, "deletion_mode_comboBox"), 1);

    // By keyboard: focus (the SetFocus action), Space opens, Up moves, Enter chooses.
    act(mode, QAccessibleActionInterface::setFocusAction());
    EXPECT_TRUE(mode->hasActiveFocus());
    QTest::keyClick(harness.Window(), Qt::Key_Space);
    harness.Pump();
    // The list opens with entry 1 current, so one step up reaches entry 0, RecycleBin.
    QTest::keyClick(harness.Window(), Qt::Key_Up);
    QTest::keyClick(harness.Window(), Qt::Key_Return);
    harness.Pump();
    // One write for the whole key sequence: moving through the list and then confirming must not
    // store twice.
    EXPECT_EQ(settings_->Writes, 4);
    EXPECT_EQ(db_->JQSettings().Deletion, SettingsModel::DeletionMode::RecycleBin);
    EXPECT_EQ(Shown(harness, "deletion_mode_comboBox"), 0);
    EXPECT_TRUE(unhandled_.empty());
}

TEST_F(SettingsPageTest, AddingOpensItsSectionAndEachRowRemovesItself) {
    TempDir folder;
    // One folder and one entry text are queued, enough for the first pass of the loop, which is
    // the one that adds. The text holds two extensions, so a single add gives two rows.
    pickers_->Enqueue(folder.Str());
    dialogs_->EnqueueEntry("psd,raw");
    for (bool dark : {false, true}) {
        // A new window and page for each pass, while the store stays: the dark pass must show the
        // 1 folder and 2 extensions added in the light one.
        PageHarness harness(dark);
        ASSERT_NE(Open(harness), nullptr);
        auto* folders = harness.Find("ExcludeFoldersExpander");
        auto* extensions = harness.Find("CustomExtensionsExpander");
        ASSERT_NE(folders, nullptr);
        ASSERT_NE(extensions, nullptr);
        if (!dark) {
            EXPECT_FALSE(folders->property("expanded").toBool());
            // The add buttons are inside the sections: open them as the user would.
            ScrollAndClick(harness, "ExcludeFoldersExpanderHeader");
            ScrollAndClick(harness, "AddExcludedFolderButton");
            ScrollAndClick(harness, "CustomExtensionsExpanderHeader");
            ScrollAndClick(harness, "AddCustomExtensionButton");
            ASSERT_EQ(db_->GetExcludedFolders().size(), 1u);
            EXPECT_EQ(db_->GetCustomExtensions().size(), 2u);
            EXPECT_TRUE(folders->property("expanded").toBool());
            EXPECT_TRUE(extensions->property("expanded").toBool());
        } else {
            // Both lists come back from the store on a new page; open them for the picture.
            ScrollAndClick(harness, "ExcludeFoldersExpanderHeader");
            ScrollAndClick(harness, "CustomExtensionsExpanderHeader");
        }
        EXPECT_EQ(harness.Find("ExcludedFolderList")->property("count").toInt(), 1);
        EXPECT_EQ(harness.Find("CustomExtensionList")->property("count").toInt(), 2);
        harness.Grab("SettingsPage");
    }
    // A third page, so the removal also starts from rows loaded out of the store.
    PageHarness harness;
    ASSERT_NE(Open(harness), nullptr);
    ScrollAndClick(harness, "ExcludeFoldersExpanderHeader");
    ScrollAndClick(harness, "CustomExtensionsExpanderHeader");
    // The number in the button name is the row's position. Removing row 0 of each list takes the
    // folders from 1 to 0 and the extensions from 2 to 1, in the store and on the page alike.
    ScrollAndClick(harness, "RemoveExcludedFolderButton0");
    ScrollAndClick(harness, "RemoveExtensionButton0");
    EXPECT_TRUE(db_->GetExcludedFolders().empty());
    EXPECT_EQ(db_->GetCustomExtensions().size(), 1u);
    EXPECT_EQ(harness.Find("ExcludedFolderList")->property("count").toInt(), 0);
    EXPECT_EQ(harness.Find("CustomExtensionList")->property("count").toInt(), 1);
    for (const char* name : {"BackupButton", "RestoreButton", "GenerateLogButton"}) EXPECT_NE(harness.Find(name), nullptr) << name;
    EXPECT_TRUE(unhandled_.empty());
}

// A row removed by key takes its remove button with it: the focus goes to the remove button of
// the row that took its place, or of the new last row, and to the list's add button once the
// list is empty.
TEST_F(SettingsPageTest, RemovingARowByKeyLeavesTheFocusOnTheNextRowOrTheAddButton) {
    TempDir one, two;
    // One queued folder for each of the two clicks on the add button below.
    pickers_->Enqueue(one.Str());
    pickers_->Enqueue(two.Str());
    dialogs_->EnqueueEntry("psd,raw,tga");
    PageHarness harness;
    ASSERT_NE(Open(harness), nullptr);
    ScrollAndClick(harness, "ExcludeFoldersExpanderHeader");
    ScrollAndClick(harness, "AddExcludedFolderButton");
    ScrollAndClick(harness, "AddExcludedFolderButton");
    ScrollAndClick(harness, "CustomExtensionsExpanderHeader");
    ScrollAndClick(harness, "AddCustomExtensionButton");
    ASSERT_EQ(harness.Find("ExcludedFolderList")->property("count").toInt(), 2);
    ASSERT_EQ(harness.Find("CustomExtensionList")->property("count").toInt(), 3);
    // Space on the named button; what has the focus then, by its accessible name.
    auto removeByKey = [&](const char* name) -> std::string {
        auto* button = harness.Find(QString::fromLatin1(name));
        // A missing button comes back as text, so the comparison at the call fails with the
        // button's name in the message. ASSERT cannot be used in a lambda that returns a value.
        if (!button) return std::string("no ") + name;
        ScrollIntoView(button);
        button->forceActiveFocus(Qt::TabFocusReason);
        harness.Pump();
        QTest::keyClick(harness.Window(), Qt::Key_Space);
        harness.Pump();
        // Read after the pump, once the page has handled the key and the removed row's button has
        // given up the focus.
        auto* focused = harness.Window()->activeFocusItem();
        return focused ? QAccessible::queryAccessibleInterface(focused)->text(QAccessible::Name).toStdString() : "(none)";
    };
    // The accessible name of an extension's remove button is this text, a space and the extension
    // with its dot, such as the text followed by .tga.
    const auto remove = Platform::Resources::GetString("RemoveText") + " ";
    const auto folders = db_->GetExcludedFolders();
    ASSERT_EQ(folders.size(), 2u);
    const auto second = harness.Find("RemoveExcludedFolderButton1");
    ASSERT_NE(second, nullptr);
    // Read before the removal, because the second row then moves up and its button is found under
    // number 0.
    const auto secondName = QAccessible::queryAccessibleInterface(second)->text(QAccessible::Name).toStdString();
    EXPECT_EQ(removeByKey("RemoveExcludedFolderButton0"), secondName);
    EXPECT_EQ(removeByKey("RemoveExcludedFolderButton0"), Platform::Resources::GetString("AddFolderText"));
    EXPECT_TRUE(db_->GetExcludedFolders().empty());
    // The rows are .psd, .raw and .tga. Removing row 1 takes .raw, and .tga moves into its place
    // and gets the focus. Removing row 1 again takes the last row, so the focus falls back to
    // .psd.
    EXPECT_EQ(removeByKey("RemoveExtensionButton1"), remove + ".tga");
    EXPECT_EQ(removeByKey("RemoveExtensionButton1"), remove + ".psd");
    EXPECT_EQ(removeByKey("RemoveExtensionButton0"), Platform::Resources::GetString("AddExtensionText"));
    EXPECT_TRUE(db_->GetCustomExtensions().empty());
    EXPECT_TRUE(unhandled_.empty());
}

} // namespace
} // namespace Velmora::Tests
