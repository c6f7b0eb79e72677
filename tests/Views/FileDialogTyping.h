#pragma once
// Drives the window's file dialog (PickerBridge) the way a user does: wait for it to open,
// type a name into its name field and press Return.
#include "Views/Dialogs/PickerBridge.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QCoreApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace Velmora::Tests {

inline QLineEdit* NameField(QFileDialog* dialog) {
    return dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
}

// Waits until the bridge shows its dialog and the dialog is the active window (typed text is
// the user's only while the field has focus in the active dialog); pump runs the caller's
// queued work meanwhile. The dialog, or null when none came.
inline QFileDialog* WaitForFileDialog(const Views::PickerBridge& bridge, const std::function<void()>& pump = {}) {
    const bool shown = QTest::qWaitFor([&] {
        if (pump) pump();
        return bridge.OpenDialog() && bridge.OpenDialog()->isVisible();
    });
    EXPECT_TRUE(shown) << "no file dialog opened";
    if (!shown) return nullptr;
    EXPECT_TRUE(QTest::qWaitForWindowActive(bridge.OpenDialog()));
    return bridge.OpenDialog();
}

// Types into the dialog's name field and presses Return, as a user would.
inline void TypeAndReturn(QFileDialog* dialog, const QString& text) {
    ASSERT_NE(dialog, nullptr);
    auto* field = NameField(dialog);
    ASSERT_NE(field, nullptr);
    field->setFocus();
    field->clear();
    QTest::keyClicks(field, text);
    // The completion list would take the Return for itself.
    if (field->completer() && field->completer()->popup()) field->completer()->popup()->hide();
    QTest::keyClick(field, Qt::Key_Return);
}

} // namespace Velmora::Tests
