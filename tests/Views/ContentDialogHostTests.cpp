/*
 * Shows real dialogs in a Qt Quick window and answers them by mouse, keyboard and accessibility
 * action. ShowAsync hands a dialog to the host in the window and returns a task. The test waits
 * for the dialog to open, acts on it, and runs the dispatcher so that the task can complete with
 * the button's result. Only one dialog can be open at a time, so each must be answered and closed
 * before the next is shown.
 */
#include "CustomControls/CustomExtensionAddDialog.h"
#include "Platform/Dialogs/ContentDialog.h"
#include "Platform/Dialogs/IDialogHost.h"
#include "Support/TestSupport.h"
#include "Views/Navigation/EnterKeyFilter.h"

#include <QAccessible>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QtQuickTest/quicktest.h>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

// The QML module is linked in statically. Without this reference its plugin could be left out of
// the program and the import of Velmora.Views in SetUp would fail.
Q_IMPORT_QML_PLUGIN(Velmora_ViewsPlugin)

namespace Velmora::Tests {
namespace {

using Platform::ContentDialogResult;

// Whether a focus frame inside the item is shown.
bool ShowsFocusFrame(QQuickItem* item) {
    // Looks at direct children only. The class name of a type written in QML carries a generated
    // suffix, so the prefix is compared and not the whole name.
    for (auto* child : item->childItems())
        if (QString::fromLatin1(child->metaObject()->className()).startsWith(QLatin1String("FocusFrame")) && child->isVisible())
            return true;
    return false;
}

QGuiApplication& Application() {
    // QGuiApplication keeps references to argc and argv for as long as it lives, so they are
    // static and not locals.
    static int argc = 1;
    static char name[] = "velmora_tests_Views";
    static char* argv[] = {name, nullptr};
    // Never destroyed: Qt Quick's theme must outlive the static destructors at exit.
    static auto* app = new QGuiApplication(argc, argv);
    return *app;
}

class ContentDialogHostTest : public ::testing::Test {
protected:
    // The order matters: the application before any Qt object, and the window exposed before the
    // host is looked up or input is sent. The extra button in the scene gives the focus somewhere
    // to be before a dialog opens.
    void SetUp() override {
        Application();
        dispatcher_ = TestDispatcher();
        engine_ = std::make_unique<QQmlApplicationEngine>();
        engine_->addImportPath(QStringLiteral("qrc:/"));
        engine_->loadData(R"(
            import QtQuick
            import Velmora.Views
            import QtQuick.Controls
            Window {
                width: 800; height: 600; visible: true
                Button { objectName: "opener"; text: "Delete" }
                ContentDialogHost {}
            }
        )");
        // loadData does not throw on broken QML; a failure shows only as a missing root object.
        ASSERT_EQ(engine_->rootObjects().size(), 1);
        window_ = qobject_cast<QQuickWindow*>(engine_->rootObjects().first());
        ASSERT_NE(window_, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window_));
        dialog_ = window_->findChild<QObject*>(QStringLiteral("contentDialogHost"));
        ASSERT_NE(dialog_, nullptr);
    }
    void TearDown() override {
        // The window and its dialog host go first, then the dispatcher runs whatever work their
        // destruction left queued.
        engine_.reset();
        dispatcher_->RunUntilIdle();
    }

    // Gives null for an unknown name. Hidden items are found too, which the visibility checks rely
    // on.
    QQuickItem* Item(const char* objectName) const {
        return dialog_->findChild<QQuickItem*>(QString::fromLatin1(objectName));
    }
    void Click(QQuickItem* item) const {
        // The footer's layout places the buttons at the next polish.
        EXPECT_TRUE(QQuickTest::qWaitForPolish(window_));
        // Mouse events take window coordinates, so the item's centre is mapped through all its
        // parents.
        const auto centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
        QTest::mouseClick(window_, Qt::LeftButton, Qt::NoModifier, centre);
    }

    // Types the characters into the item that has the focus.
    void Type(const char* text) const {
        for (const char* c = text; *c; ++c) QTest::keyClick(window_, *c);
    }

    std::shared_ptr<Platform::ManualDispatcher> dispatcher_;
    std::unique_ptr<QQmlApplicationEngine> engine_;
    QQuickWindow* window_ = nullptr;
    QObject* dialog_ = nullptr;
};

// A click or the Press action of assistive technology: either answers with that button.
TEST_F(ContentDialogHostTest, ClickingAButtonCompletesTheTaskWithItsResult) {
    ASSERT_TRUE(Platform::DialogHost::HasCurrent());
    // As while a screen reader runs: the buttons keep their accessible state up to date.
    QAccessible::setActive(true);
    struct Case {
        const char* button;
        ContentDialogResult result;
        bool byPressAction;
    };
    // Each of the three buttons is tried by click and by Press, six rounds in all. The close
    // button answers None, the same result as dismissing the dialog.
    for (const auto& c : {Case{"primaryButton", ContentDialogResult::Primary, false},
                          Case{"secondaryButton", ContentDialogResult::Secondary, false},
                          Case{"closeButton", ContentDialogResult::None, false},
                          Case{"primaryButton", ContentDialogResult::Primary, true},
                          Case{"secondaryButton", ContentDialogResult::Secondary, true},
                          Case{"closeButton", ContentDialogResult::None, true}}) {
        SCOPED_TRACE(std::string(c.button) + (c.byPressAction ? " by Press" : " by click"));
        Platform::ContentDialog dialog;
        dialog.Title = "Warning";
        dialog.PrimaryButtonText = "OK";
        dialog.SecondaryButtonText = "Cancel";
        dialog.CloseButtonText = "Don't remind me";
        dialog.DefaultButton = Platform::ContentDialogButton::Primary;
        dialog.Content = "Review every set before you delete anything.";
        auto task = dialog.ShowAsync();

        // "opened" becomes true only when the opening transition has ended; before that, a click
        // could miss a button that is still moving.
        ASSERT_TRUE(QTest::qWaitFor([&] { return dialog_->property("opened").toBool(); }));
        EXPECT_EQ(dialog_->property("title").toString(), QStringLiteral("Warning"));
        EXPECT_EQ(Item("contentText")->property("text").toString(),
                  QStringLiteral("Review every set before you delete anything."));
        EXPECT_TRUE(Item("primaryButton")->property("highlighted").toBool());
        EXPECT_EQ(Item("closeButton")->property("text").toString(), QStringLiteral("Don't remind me"));
        EXPECT_FALSE(task.IsCompleted());

        if (c.byPressAction) {
            auto* accessible = QAccessible::queryAccessibleInterface(Item(c.button));
            ASSERT_NE(accessible, nullptr);
            // The accessible name must be the visible text, since that is what a screen reader
            // announces for the button.
            EXPECT_EQ(accessible->text(QAccessible::Name), Item(c.button)->property("text").toString());
            ASSERT_NE(accessible->actionInterface(), nullptr);
            ASSERT_TRUE(accessible->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
            accessible->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        } else {
            Click(Item(c.button));
        }
        // The answer reaches the task through the dispatcher, so the task is complete only after
        // this.
        dispatcher_->RunUntilIdle();
        ASSERT_TRUE(task.IsCompleted());
        EXPECT_EQ(task.Result(), c.result);
        // Waits for the closing to end, because the next round's dialog would be refused while
        // this one is still open.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog_->property("visible").toBool(); }));
    }
}

// By keyboard: the default button has the focus, Enter presses it, and the focus goes back
// where it was; a dialog asked for without a title still shows one.
TEST_F(ContentDialogHostTest, EnterPressesTheDefaultButtonAndTheFocusComesBack) {
    Views::EnterKeyFilter::Install(window_);
    auto* opener = window_->findChild<QQuickItem*>(QStringLiteral("opener"));
    ASSERT_NE(opener, nullptr);
    // Keyboard focus counts only in the active window; otherwise the focus checks below would fail
    // whatever the dialog does.
    window_->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_));
    opener->forceActiveFocus(Qt::TabFocusReason);
    ASSERT_TRUE(opener->hasActiveFocus());
    // Secondary comes first, so a host that always focused the primary button fails at once. The
    // second round also starts from the focus that the first one gave back.
    for (auto button : {Platform::ContentDialogButton::Secondary, Platform::ContentDialogButton::Primary}) {
        Platform::ContentDialog dialog;
        dialog.PrimaryButtonText = "Delete";
        dialog.SecondaryButtonText = "Cancel";
        dialog.DefaultButton = button;
        dialog.Content = "Delete the checked files?";
        auto task = dialog.ShowAsync();
        ASSERT_TRUE(QTest::qWaitFor([&] { return dialog_->property("opened").toBool(); }));
        // No title was set, so the host supplies its own.
        EXPECT_EQ(dialog_->property("title").toString(), QStringLiteral("Notice"));
        auto* defaultButton = Item(button == Platform::ContentDialogButton::Primary ? "primaryButton" : "secondaryButton");
        EXPECT_TRUE(defaultButton->hasActiveFocus());
        EXPECT_TRUE(defaultButton->property("visualFocus").toBool()) << "the focus is not shown";
        // The window gives the focus back (after another window had it): it still shows.
        defaultButton->forceActiveFocus(Qt::ActiveWindowFocusReason);
        // In Qt Quick Controls visualFocus is true only for focus gained by Tab, Backtab or a
        // shortcut. After focus returns with the window it is false, so the frame itself is looked
        // for.
        EXPECT_TRUE(ShowsFocusFrame(defaultButton)) << "the focus is not shown once the window gave it back";
        QTest::keyClick(window_, Qt::Key_Return);
        dispatcher_->RunUntilIdle();
        ASSERT_TRUE(task.IsCompleted());
        EXPECT_EQ(task.Result(), button == Platform::ContentDialogButton::Primary ? ContentDialogResult::Primary : ContentDialogResult::Secondary);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog_->property("visible").toBool(); }));
        EXPECT_TRUE(opener->hasActiveFocus()) << (window_->activeFocusItem() ? window_->activeFocusItem()->metaObject()->className() : "none");
    }
}

TEST_F(ContentDialogHostTest, APrimaryOnlyDialogHidesTheOtherButtons) {
    Platform::ContentDialog dialog;
    dialog.Title = "";
    dialog.PrimaryButtonText = "OK";
    dialog.DefaultButton = Platform::ContentDialogButton::Primary;
    dialog.Content = "Check at least one file first.";
    auto task = dialog.ShowAsync();
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog_->property("opened").toBool(); }));
    // Buttons without a text are hidden, and the entry box and its error line belong only to the
    // dialog that asks for extensions.
    EXPECT_FALSE(Item("secondaryButton")->isVisible());
    EXPECT_FALSE(Item("closeButton")->isVisible());
    EXPECT_FALSE(Item("ExtensionTextBox")->isVisible());
    EXPECT_FALSE(Item("ErrorTextBlock")->isVisible());

    // A second dialog while this one is open fails at once.
    Platform::ContentDialog second;
    // The refusal needs no dispatcher run: the task is already complete and Result() throws the
    // stored exception. The first dialog stays open and can still be answered.
    auto refused = second.ShowAsync();
    ASSERT_TRUE(refused.IsCompleted());
    EXPECT_THROW(refused.Result(), std::logic_error);

    // Escape dismisses without a button: None.
    QTest::keyClick(window_, Qt::Key_Escape);
    dispatcher_->RunUntilIdle();
    ASSERT_TRUE(task.IsCompleted());
    EXPECT_EQ(task.Result(), ContentDialogResult::None);
}

TEST_F(ContentDialogHostTest, ARefusedEntryKeepsTheDialogOpenWithItsErrorLine) {
    CustomControls::CustomExtensionAddDialog dialog;
    auto task = dialog.ShowAsync();
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog_->property("opened").toBool(); }));
    auto* entry = Item("ExtensionTextBox");
    auto* error = Item("ErrorTextBlock");
    ASSERT_TRUE(entry->isVisible());
    EXPECT_FALSE(error->isVisible());

    // The entry box takes the focus by itself. Typing earlier would send the keys to whatever item
    // had it before.
    ASSERT_TRUE(QTest::qWaitFor([&] { return entry->hasActiveFocus(); }));
    EXPECT_FALSE(QAccessible::queryAccessibleInterface(entry)->text(QAccessible::Name).isEmpty());
    // The space inside makes the entry invalid, so the primary button must not close the dialog.
    Type("jp g");
    Click(Item("primaryButton"));
    dispatcher_->RunUntilIdle();
    EXPECT_FALSE(task.IsCompleted());
    EXPECT_TRUE(dialog_->property("visible").toBool());
    EXPECT_TRUE(error->isVisible());
    EXPECT_EQ(error->property("text").toString().toStdString(), dialog.ErrorTextBlock());
    // What was typed stays in the box for correction, while ExtensionString remains unset until an
    // entry is accepted.
    EXPECT_EQ(dialog.ExtensionTextBox(), "jp g");
    EXPECT_FALSE(dialog.ExtensionString.has_value());

    // The box is emptied first, or "png" would be added to the refused text. The focus is put back
    // because the click went to the button.
    entry->setProperty("text", QString());
    entry->forceActiveFocus();
    Type("png");
    Click(Item("primaryButton"));
    dispatcher_->RunUntilIdle();
    ASSERT_TRUE(task.IsCompleted());
    EXPECT_EQ(task.Result(), ContentDialogResult::Primary);
    // The accepted text is handed over as typed, without a dot; the settings tests show the dot on
    // the extension once it is stored.
    EXPECT_EQ(dialog.ExtensionString, "png");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog_->property("visible").toBool(); }));
}

} // namespace
} // namespace Velmora::Tests
