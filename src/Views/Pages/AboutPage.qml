import QtQuick
import QtQuick.Controls
import Velmora.Views
import QtQuick.Layouts

Page {
    id: root
    objectName: "AboutPage"
    title: Texts.text("MenuAboutText")
    Accessible.name: title
    required property AboutPageLogic page

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 32
        spacing: 16

        Label {
            text: Texts.text("AboutTitleText")
            font.pixelSize: 28
        }
        Label {
            objectName: "versionLabel"
            text: root.page.versionText
            opacity: 0.75
        }
        Label {
            text: Texts.text("AboutDescText")
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
        LinkButton {
            buttonName: "copyrightButton"
            text: root.page.copyrightText
            available: root.page.copyrightLinkAvailable
            onClicked: root.page.copyrightClicked()
            Layout.leftMargin: -8
            Layout.fillWidth: true
        }
        RowLayout {
            spacing: 12
            Button {
                objectName: "Check_Updates_Button"
                text: Texts.text("CheckUpdatesText")
                enabled: !root.page.updateCheckActive
                onClicked: root.page.checkUpdatesClicked()
                Accessible.name: text
                Accessible.onPressAction: if (enabled) root.page.checkUpdatesClicked()
                FocusFrame {}
            }
            BusyIndicator {
                objectName: "UpdateCheck"
                running: root.page.updateCheckActive
                visible: running
                implicitWidth: 32
                implicitHeight: 32
            }
        }
        Item { Layout.fillHeight: true }
    }
}
