/*
 * Shows a small window built from QML text held in the code and waits for the answer in a nested
 * event loop. Window and function share one integer property, choice: -2 means no answer yet, a
 * button writes its own index, and closing the window writes -1. A Qt GUI application object must
 * exist before the call, but the QML engine is the function's own.
 */
#include "App/StartupDialog.h"

#include <QEventLoop>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QStringList>
#include <QVariant>

#include <memory>

namespace Velmora::App {

namespace {

// The closing handler writes -1 only while choice is still -2, so it cannot overwrite a button's
// answer. With two buttons the Repeater hands out indexes 0 and 1, so pressing the second one
// gives 1.
constexpr const char* DialogQml = R"(
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

ApplicationWindow {
    id: dialog
    objectName: "startupDialog"
    property string heading
    property string message
    property var buttonTexts: []
    property int choice: -2
    visible: true
    width: 560
    height: 240
    minimumWidth: 360
    minimumHeight: 180
    title: heading
    onClosing: if (choice === -2) choice = -1

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 20
        spacing: 12
        Label {
            text: dialog.heading
            font.bold: true
            font.pixelSize: 18
            wrapMode: Text.Wrap
            Layout.fillWidth: true
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        Label {
            objectName: "startupDialogText"
            text: dialog.message
            wrapMode: Text.Wrap
            Layout.fillWidth: true
            Layout.fillHeight: true
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        RowLayout {
            Layout.alignment: Qt.AlignRight
            Repeater {
                model: dialog.buttonTexts
                Button {
                    required property int index
                    required property string modelData
                    objectName: "startupDialogButton" + index
                    text: modelData
                    Accessible.name: modelData
                    focus: index === 0
                    onClicked: dialog.choice = index
                }
            }
        }
    }
}
)";

} // namespace

int ShowStartupDialog(const std::string& title, const std::string& text, const std::vector<std::string>& buttons) {
    // Declared first so that it is destroyed last, after the window and the component that depend
    // on it.
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData(QByteArray(DialogQml), QUrl(QStringLiteral("qrc:/Velmora/StartupDialog.qml")));
    QStringList labels;
    for (const auto& b : buttons) labels << QString::fromStdString(b);
    // Initial properties are set before creation completes, so the texts and buttons are in place
    // when the window first appears.
    std::unique_ptr<QObject> window(component.createWithInitialProperties(
        {{QStringLiteral("heading"), QString::fromStdString(title)},
         {QStringLiteral("message"), QString::fromStdString(text)},
         {QStringLiteral("buttonTexts"), labels}}));
    // A window that could not be created gives the same answer as a closed one.
    if (!window) return -1;
    QEventLoop loop;
    auto choice = [&] { return window->property("choice").toInt(); };
    // The answer is a property the buttons set; its change signal ends the wait.
    const auto changed = window->metaObject()->property(window->metaObject()->indexOfProperty("choice")).notifySignal();
    const auto quit = loop.metaObject()->method(loop.metaObject()->indexOfSlot("quit()"));
    // The property exists only in QML, so there is no C++ signal to name and the connection goes
    // through the meta-object.
    QObject::connect(window.get(), changed, &loop, quit);
    // A quit sent before exec has no effect, so the loop is entered only while there is no answer;
    // otherwise it could wait for a change that has already happened.
    if (choice() == -2) loop.exec();
    return choice();
}

} // namespace Velmora::App
