import QtQuick
import QtQuick.Controls
import Velmora.Views
import QtQuick.Layouts

Page {
    id: root
    objectName: "SupportPage"
    title: Texts.text("MenuSupportText")
    Accessible.name: title
    required property SupportPageLogic page

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 32
        spacing: 16

        Label {
            text: Texts.text("SupportTitleText")
            font.pixelSize: 28
        }
        Label {
            text: Texts.text("SupportDescText")
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
        Label {
            text: Texts.text("SupportLogFolderText")
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
        // The folder's path, selectable so it can be copied.
        TextArea {
            objectName: "logFolderPathText"
            text: root.page.logFolder
            readOnly: true
            selectByMouse: true
            wrapMode: Text.WrapAnywhere
            background: null
            padding: 0
            Layout.fillWidth: true
            Accessible.name: Texts.text("SupportLogFolderText")
        }
        Item { Layout.fillHeight: true }
    }
}
