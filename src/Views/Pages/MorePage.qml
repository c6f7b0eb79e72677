import QtQuick
import QtQuick.Controls
import Velmora.Views
import QtQuick.Layouts

Page {
    id: root
    objectName: "MorePage"
    title: Texts.text("MenuMoreText")
    Accessible.name: title
    required property MorePageLogic page

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 32
        spacing: 12

        Label {
            text: Texts.text("MoreTitleText")
            font.pixelSize: 28
            Layout.bottomMargin: 8
        }
        LinkButton {
            buttonName: "GetAndroidVersionButton"
            text: Texts.text("GetAndroidVersionText")
            flat: false
            Layout.fillWidth: true
            available: root.page.androidVersionAvailable
            onClicked: root.page.getAndroidVersionClicked()
        }
        LinkButton {
            buttonName: "GetPDFEditorButton"
            text: Texts.text("GetPDFEditorText")
            flat: false
            Layout.fillWidth: true
            available: root.page.pdfEditorAvailable
            onClicked: root.page.getPDFEditorClicked()
        }
        LinkButton {
            buttonName: "SeeBlogButton"
            text: Texts.text("SeeBlogText")
            flat: false
            Layout.fillWidth: true
            available: root.page.blogAvailable
            onClicked: root.page.seeBlogClicked()
        }
        Item { Layout.fillHeight: true }
    }
}
