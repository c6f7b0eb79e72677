/*
 * Runs the message dialog service on a real service container, with a scripted host in place of
 * the window and a scripted launcher in place of the system. A test queues or gives an answer,
 * starts a dialog operation, lets the dispatcher run its continuations, and then looks at the
 * recorded dialogs, the launch requests and the stored preferences. Container, host, launcher,
 * preferences and environment are shared by the whole process, so the fixture sets them up again
 * for each test. The last part feeds small XML texts straight to the changes log reader, without
 * the fixture.
 */
#include "Interfaces/IChangesLogReader.h"
#include "Interfaces/IContentDialogService.h"
#include "Interfaces/IMessageDialogService.h"
#include "Platform/Launcher.h"
#include "Platform/Mvvm/ServiceCollection.h"
#include "Platform/Preferences.h"
#include "Platform/Resources.h"
#include "Services/ChangesLogReaderXMLService.h"
#include "Services/ContentDialogService.h"
#include "Services/MessageDialogService.h"
#include "Support/ScriptedDialogHost.h"
#include "Support/ScriptedLauncher.h"
#include "Support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <stdexcept>

namespace Velmora::Tests {
namespace {

using Interfaces::IMessageDialogService;
using Platform::ContentDialogButton;
using Platform::ContentDialogResult;
using Platform::Ioc;
using Platform::Preferences;
using Platform::Task;

// Expected texts come from the same resource lookup by key, so rewording a resource does not break
// the tests; they check which text goes where.
std::string R(const char* key) { return Platform::Resources::GetString(key); }

class DialogServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        dispatcher_ = TestDispatcher();
        ::setenv("VELMORA_APP_REVIEW_LINK", "https://store.example/review/velmora", 1);
        ::setenv("VELMORA_QW_STORE_LINK", "https://store.example/quillon", 1);
        // The container is global, so it is emptied before the new provider is configured. Each
        // test thereby gets its own singletons, with no dialog left over from an earlier test.
        Ioc::Default().ResetForTests();
        Platform::ServiceCollection services;
        services.AddSingleton<Services::IContentDialogService, Services::ContentDialogService>();
        services.AddSingleton<IMessageDialogService, Services::MessageDialogService>();
        services.AddSingleton<Interfaces::IChangesLogReader, Services::ChangesLogReaderXMLService>();
        Ioc::Default().ConfigureServices(services.BuildServiceProvider());
        host_ = ScriptedDialogHost::Install();
        launcher_ = ScriptedLauncher::Install();
        // Both flags are removed because several tests check that a preference is absent, which a
        // value stored by an earlier test would spoil.
        Preferences::Remove("UserRated");
        Preferences::Remove("QWAdvertShown");
    }
    void TearDown() override {
        // Pending continuations run first, while the scripted host and launcher are still
        // installed. Clearing those before the drain would let leftover work meet a null host or
        // launcher.
        dispatcher_->RunUntilIdle();
        Platform::Launcher::SetCurrent(nullptr);
        Platform::DialogHost::SetCurrent(nullptr);
        Ioc::Default().ResetForTests();
    }
    IMessageDialogService& Messages() { return *Ioc::Default().GetService<IMessageDialogService>(); }

    // Runs the queued work and hands back the result, or rethrows the exception the task holds.
    // The task is taken by reference, so callers keep it in a named variable. The completion check
    // is an EXPECT because gtest's ASSERT macros cannot be used in a function that returns a
    // value.
    template <typename T>
    T Finish(Task<T>& task) {
        dispatcher_->RunUntilIdle();
        EXPECT_TRUE(task.IsCompleted());
        return task.Result();
    }

    std::shared_ptr<Platform::ManualDispatcher> dispatcher_;
    // Shown collects the dialogs in the order they were shown. An answer is either queued
    // beforehand with Enqueue or given to the open dialog with Answer.
    std::shared_ptr<ScriptedDialogHost> host_;
    // Requests grows over a whole test and is not cleared between steps, so counts include earlier
    // launches. With HoldAnswers set, a launch stays pending until Answer is called.
    std::shared_ptr<ScriptedLauncher> launcher_;
};

// One dialog operation with everything it should show. An empty optional means that the button is
// absent, which is not the same as a button with an empty text.
struct Row {
    const char* name;
    std::function<Task<void>(IMessageDialogService&)> show;
    std::string title;
    std::string primary;
    std::optional<std::string> secondary;
    std::optional<std::string> close;
    std::string content;
};

// Drops the answer so that operations with and without a result fit the one signature in Row. The
// task is taken by value and so lives in the coroutine's frame; a reference would dangle, since
// the callers pass a temporary. An exception still passes through the co_await.
Task<void> Discard(Task<ContentDialogResult> t) { co_await t; }

TEST_F(DialogServiceTest, EveryMessageShowsTheTextsAndButtonsOfItsRow) {
    const auto warning = R("WarningText"), ok = R("OkText"), cancel = R("CancelText"), yes = R("YesText"),
               success = R("SuccessText");
    // The values follow the field order of Row, and {} stands for a missing button:
    // DeletionWarning has OK and Cancel but no secondary, while Rating fills all three.
    const std::vector<Row> rows = {
        {"DeletionWarning", [](auto& m) { return Discard(m.ShowDeletionWarningDialog()); }, warning, ok, {}, cancel,
         R("RecheckFilesText")},
        {"NavigationWarning", [](auto& m) { return Discard(m.ShowNavigationWarningDialog()); }, warning, yes, {},
         cancel, R("DataLostText")},
        {"ExcludedFolderAdded", [](auto& m) { return m.ShowExcludedFolderAddedDialog(); }, R("NoticeText"), ok, {},
         {}, R("ExcludedFolderAdded")},
        {"NewScanSessionStart", [](auto& m) { return Discard(m.ShowNewScanSessionStartDialog()); }, warning, ok, {},
         cancel, R("DataLooseText")},
        {"FilesBackedup", [](auto& m) { return m.ShowFilesBackedupDialog(); }, success, ok, {}, {},
         R("BackupDoneText")},
        {"FilesDeleted", [](auto& m) { return Discard(m.ShowFilesDeletedDialog()); }, success, yes, {}, cancel,
         R("DeletionDoneText")},
        {"Rating", [](auto& m) { return m.ShowRatingDialog(); }, R("HeyText"), R("SureText"), R("RatedText"), cancel,
         R("HighFiveText")},
        {"LogGenerated", [](auto& m) { return m.ShowLogGeneratedDialog(); }, success, ok, {}, {},
         R("LogGeneratedText")},
        {"SettingsBackedup", [](auto& m) { return m.ShowSettingsBackedupDialog(); }, success, ok, {}, {},
         R("BackedUpSettingsText")},
        {"SettingsRestored", [](auto& m) { return m.ShowSettingsRestoredDialog(); }, success, ok, {}, {},
         R("RestoredSettingsText")},
        {"SelectAFile", [](auto& m) { return m.ShowSelectAFileDialog(); }, "", ok, {}, {}, R("SelectFileText")},
        {"UnhandledException", [](auto& m) { return m.ShowUnhandledExceptionDialog(); }, R("UnexpectedErrorText"), ok,
         {}, {}, R("ReinstallText")},
        {"QWAdvert", [](auto& m) { return m.ShowQWAdvertDialog(); }, R("QWAdvertTitleText"), ok, {}, cancel,
         R("QWAdvertDescText")},
        {"ExceptionRaised",
         [](auto& m) {
             // The title is the caller's text and the content is the exception's what(), so
             // neither comes from the resources.
             return m.ShowExceptionRaisedDialog("Could not read the folder",
                                                std::make_exception_ptr(std::runtime_error("disk gone")));
         },
         "Could not read the folder", ok, {}, {}, "disk gone"},
        {"SameAppearanceWarning", [](auto& m) { return Discard(m.ShowSameAppearanceWarningDialog()); },
         "\u26A0 " + warning, ok, R("RemindNextTimeText"), R("DontRemindText"), R("SameAppearanceWarningText")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Without the clear, Shown[0] would still be the first row's dialog and the size check
        // would fail from the second row on.
        host_->Shown.clear();
        // The answer is queued before the dialog is shown, so it closes without further help. None
        // also keeps the rating and promotion rows from opening a link, which the check after the
        // loop relies on.
        host_->Enqueue(ContentDialogResult::None);
        auto task = row.show(Messages());
        Finish(task);
        ASSERT_EQ(host_->Shown.size(), 1u);
        const auto& shown = host_->Shown[0];
        EXPECT_EQ(shown.Title, row.title);
        EXPECT_EQ(shown.PrimaryButtonText, row.primary);
        EXPECT_EQ(shown.SecondaryButtonText, row.secondary);
        EXPECT_EQ(shown.CloseButtonText, row.close);
        EXPECT_EQ(shown.Content, row.content);
        EXPECT_EQ(shown.DefaultButton, ContentDialogButton::Primary);
        // Two empty texts would pass the comparison above, so the content must also be non-empty,
        // with SelectAFile exempt. The std::string makes the comparison look at characters and not
        // at pointers.
        EXPECT_FALSE(row.content.empty() && row.name != std::string("SelectAFile")) << "resource text missing";
    }
    EXPECT_TRUE(launcher_->Requests.empty());
}

TEST_F(DialogServiceTest, ChoiceOperationsReturnTheAnswer) {
    // Each answer must come back unchanged, None included. One queued answer serves one dialog,
    // hence the second Enqueue for the second operation.
    for (auto answer : {ContentDialogResult::None, ContentDialogResult::Primary, ContentDialogResult::Secondary}) {
        host_->Enqueue(answer);
        auto deletion = Messages().ShowDeletionWarningDialog();
        EXPECT_EQ(Finish(deletion), answer);
        host_->Enqueue(answer);
        auto appearance = Messages().ShowSameAppearanceWarningDialog();
        EXPECT_EQ(Finish(appearance), answer);
    }
}

TEST_F(DialogServiceTest, SameAppearanceButtonsMapToTheirResults) {
    // The host answers by button: close carries "don't remind me", secondary "remind me next time".
    struct Case {
        std::string button;
        ContentDialogResult result;
    };
    for (const auto& c : {Case{R("DontRemindText"), ContentDialogResult::None},
                          Case{R("OkText"), ContentDialogResult::Primary},
                          Case{R("RemindNextTimeText"), ContentDialogResult::Secondary}}) {
        SCOPED_TRACE(c.button);
        host_->Shown.clear();
        // No answer is queued here, so the dialog stays open and its button texts can be read
        // before one is chosen.
        auto task = Messages().ShowSameAppearanceWarningDialog();
        ASSERT_TRUE(host_->HasOpenDialog());
        const auto& shown = host_->Shown.at(0);
        // None is what the close button gives, so the last branch below only confirms the label.
        // For the "remind next time" text the second branch picks Secondary, and the task must
        // return Secondary.
        ContentDialogResult taken = ContentDialogResult::None;
        if (shown.PrimaryButtonText == c.button) taken = ContentDialogResult::Primary;
        else if (shown.SecondaryButtonText == c.button) taken = ContentDialogResult::Secondary;
        else ASSERT_EQ(shown.CloseButtonText, c.button);
        host_->Answer(taken);
        EXPECT_EQ(Finish(task), c.result);
    }
}

TEST_F(DialogServiceTest, RatingStoresUserRatedOnlyAfterTheReviewPageWasHandedOver) {
    // Close: nothing stored, nothing launched.
    host_->Enqueue(ContentDialogResult::None);
    auto closed = Messages().ShowRatingDialog();
    Finish(closed);
    EXPECT_FALSE(Preferences::Contains("UserRated"));
    EXPECT_TRUE(launcher_->Requests.empty());

    // Primary: the review page opens first; the preference waits for the launcher's answer.
    launcher_->HoldAnswers = true;
    host_->Enqueue(ContentDialogResult::Primary);
    auto accepted = Messages().ShowRatingDialog();
    // The held launch keeps the task unfinished, so the dispatcher is run directly; Finish would
    // fail its completion check here.
    dispatcher_->RunUntilIdle();
    ASSERT_EQ(launcher_->Requests.size(), 1u);
    EXPECT_EQ(launcher_->Requests[0].Kind, "uri");
    EXPECT_EQ(launcher_->Requests[0].Target, "https://store.example/review/velmora");
    EXPECT_FALSE(Preferences::Contains("UserRated"));
    launcher_->Answer(false); // "nothing opened" is not a failure
    Finish(accepted);
    EXPECT_EQ(Preferences::GetBool("UserRated"), true);

    // Secondary ("already rated"): stored at once, no launch.
    Preferences::Remove("UserRated");
    host_->Enqueue(ContentDialogResult::Secondary);
    auto rated = Messages().ShowRatingDialog();
    Finish(rated);
    EXPECT_EQ(Preferences::GetBool("UserRated"), true);
    // The single request is the one from the accepted dialog above; a launch on this path would
    // make it two.
    EXPECT_EQ(launcher_->Requests.size(), 1u);
}

TEST_F(DialogServiceTest, PromotionStoresQWAdvertShownOnlyWhenAcceptedAndLaunched) {
    host_->Enqueue(ContentDialogResult::None);
    auto declined = Messages().ShowQWAdvertDialog();
    Finish(declined);
    EXPECT_FALSE(Preferences::Contains("QWAdvertShown"));
    EXPECT_TRUE(launcher_->Requests.empty());

    launcher_->HoldAnswers = true;
    host_->Enqueue(ContentDialogResult::Primary);
    auto accepted = Messages().ShowQWAdvertDialog();
    dispatcher_->RunUntilIdle();
    ASSERT_EQ(launcher_->Requests.size(), 1u);
    EXPECT_EQ(launcher_->Requests[0].Target, "https://store.example/quillon");
    // The launch has been requested but not answered, so the flag must still be absent. Storing it
    // before awaiting the launcher would fail here.
    EXPECT_FALSE(Preferences::Contains("QWAdvertShown"));
    launcher_->Answer(true);
    Finish(accepted);
    EXPECT_EQ(Preferences::GetBool("QWAdvertShown"), true);
}

TEST_F(DialogServiceTest, AFailedLaunchReachesTheCallerAndStoresNothing) {
    ::setenv("VELMORA_QW_STORE_LINK", "not a link", 1);
    // The broken link replaces the one set in SetUp, which writes the valid one again before the
    // next test.
    host_->Enqueue(ContentDialogResult::Primary);
    auto task = Messages().ShowQWAdvertDialog();
    dispatcher_->RunUntilIdle();
    ASSERT_TRUE(task.IsCompleted());
    // The call itself does not throw: the failure is kept in the completed task and appears when
    // Result is read. The flag stays absent, so a failed launch does not count as shown.
    EXPECT_THROW(task.Result(), std::invalid_argument);
    EXPECT_FALSE(Preferences::Contains("QWAdvertShown"));
}

TEST_F(DialogServiceTest, ExceptionDialogShowsOnlyTheMessageAndEmptyWithoutOne) {
    struct Case {
        std::exception_ptr error;
        std::string content;
    };
    // A null pointer and a thrown int both carry no message, the int because it is not a
    // std::exception, and both must give an empty content. The logic_error gives its what() text.
    for (const auto& c : {Case{nullptr, ""}, Case{std::make_exception_ptr(42), ""},
                          Case{std::make_exception_ptr(std::logic_error("bad state")), "bad state"}}) {
        host_->Shown.clear();
        host_->Enqueue(ContentDialogResult::Primary);
        auto task = Messages().ShowExceptionRaisedDialog("Title", c.error);
        Finish(task);
        ASSERT_EQ(host_->Shown.size(), 1u);
        EXPECT_EQ(host_->Shown[0].Content, c.content);
    }
}

TEST_F(DialogServiceTest, ASecondDialogWhileOneIsOpenFails) {
    // With no answer queued the first dialog stays open, which is the state the second call has to
    // meet.
    auto first = Messages().ShowDeletionWarningDialog();
    ASSERT_TRUE(host_->HasOpenDialog());
    auto second = Messages().ShowExcludedFolderAddedDialog();
    // The refusal is there at once, without running the dispatcher, and it sits in the task
    // instead of leaving the call as an exception. The refused dialog never reaches the host, so
    // Shown still holds one.
    ASSERT_TRUE(second.IsCompleted());
    EXPECT_THROW(second.Result(), std::logic_error);
    EXPECT_EQ(host_->Shown.size(), 1u);

    host_->Answer(ContentDialogResult::Primary);
    EXPECT_EQ(Finish(first), ContentDialogResult::Primary);
    // Once closed, the next dialog shows normally.
    host_->Enqueue(ContentDialogResult::None);
    auto third = Messages().ShowExcludedFolderAddedDialog();
    Finish(third);
    EXPECT_EQ(host_->Shown.size(), 2u);
}

TEST_F(DialogServiceTest, WithoutAWindowShowingFailsThroughTheTask) {
    // Only the host is taken away; the services stay configured, so the failure comes from showing
    // and not from looking up the service.
    Platform::DialogHost::SetCurrent(nullptr);
    auto task = Messages().ShowSelectAFileDialog();
    ASSERT_TRUE(task.IsCompleted());
    EXPECT_THROW(task.Result(), std::logic_error);
    // The failed show does not leave a dialog marked open.
    EXPECT_FALSE(Platform::ContentDialog::IsAnyOpen());
}

TEST_F(DialogServiceTest, BuildOperationsReplaceTheCurrentDialogWithoutShowingIt) {
    auto dialogs = Ioc::Default().GetService<Services::IContentDialogService>();
    EXPECT_EQ(dialogs->CurrentContentDialog(), nullptr);
    dialogs->CreateDialogAllButtons("T", "P", "S", "C", "body");
    auto first = dialogs->CurrentContentDialog();
    dialogs->CreateSimpleDialog("T2", "P2", "body2");
    auto second = dialogs->CurrentContentDialog();
    EXPECT_NE(first, second);
    // The first dialog is read after it was replaced, so building a new one must leave the old
    // object as it was.
    EXPECT_EQ(first->SecondaryButtonText, "S");
    EXPECT_EQ(second->Title, "T2");
    // The simple form leaves both optional buttons unset; nothing carries over from the
    // three-button dialog built before it.
    EXPECT_FALSE(second->SecondaryButtonText.has_value());
    EXPECT_FALSE(second->CloseButtonText.has_value());
    EXPECT_EQ(second->DefaultButton, ContentDialogButton::Primary);
    EXPECT_TRUE(host_->Shown.empty());
}

TEST_F(DialogServiceTest, ChangesLogDialogShowsThePackagedVersionAndChanges) {
    host_->Enqueue(ContentDialogResult::Primary);
    auto task = Messages().ShowChangesLogDialog();
    Finish(task);
    ASSERT_EQ(host_->Shown.size(), 1u);
    const auto& shown = host_->Shown[0];
    // The version and the phrase searched for below come from the packaged log, so these
    // expectations have to change along with it.
    EXPECT_EQ(shown.Title, "Changes in 1.0.0.0");
    EXPECT_EQ(shown.PrimaryButtonText, R("OkText"));
    // This has to be an ASSERT, since calling back() on an empty string is undefined.
    ASSERT_FALSE(shown.Content.empty());
    EXPECT_EQ(shown.Content.back(), '\n');
    EXPECT_NE(shown.Content.find("empty folders"), std::string::npos);
}

TEST(ChangesLogReaderTest, ReadsVersionAndChangesAndAnswersNoneWhenMissing) {
    Services::ChangesLogReaderXMLService reader;
    // Before any XML is loaded both getters answer nullopt instead of throwing.
    EXPECT_EQ(reader.GetVersionString(), std::nullopt);
    EXPECT_EQ(reader.GetChanges(), std::nullopt);

    // Only elements named exactly "change" count: "note" and the capitalised "Change" are skipped.
    // Text inside nested markup is joined, so "Two <b>bold</b>" becomes "Two bold".
    reader.LoadXml("<log><version>2.1.0.0</version><changes><change>One</change><note>skip</note>"
                   "<change>Two <b>bold</b></change><Change>case differs</Change></changes></log>");
    EXPECT_EQ(reader.GetVersionString(), "2.1.0.0");
    EXPECT_EQ(reader.GetChanges(), (std::vector<std::string>{"One", "Two bold"}));

    struct Case {
        const char* xml;
        bool hasVersion;
    };
    // Without a single change element the answer is nullopt, not an empty list, and this does not
    // affect whether the version is found.
    for (const auto& c : {Case{"<log><changes></changes></log>", false},
                          Case{"<log><version>1</version></log>", true},
                          Case{"<log><version>1</version><changes><other/></changes></log>", true}}) {
        reader.LoadXml(c.xml);
        EXPECT_EQ(reader.GetVersionString().has_value(), c.hasVersion) << c.xml;
        EXPECT_EQ(reader.GetChanges(), std::nullopt) << c.xml;
    }
    // The version element is closed by the wrong tag, so the text is not well-formed and loading
    // throws.
    EXPECT_THROW(reader.LoadXml("<log><version>1</log>"), std::runtime_error);
}

} // namespace
} // namespace Velmora::Tests
