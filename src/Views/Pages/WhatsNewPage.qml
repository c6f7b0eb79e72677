import QtQuick
import QtQuick.Controls
import Velmora.Views
import QtQuick.Layouts

Page {
    id: root
    objectName: "WhatsNewPage"
    title: Texts.text("WhatsNewTitleText")
    Accessible.name: title
    required property WhatsNewPageLogic page

    KeepFocusInView { flickable: scroller.contentItem as Flickable }

    // The page's one action has the keyboard once the page is in its window, with its focus
    // frame: Enter continues, as the highlighted button promises.
    Window.onWindowChanged: if (Window.window) continueButton.forceActiveFocus(Qt.TabFocusReason)

    ScrollView {
        id: scroller
        anchors.fill: parent
        contentWidth: availableWidth

        ColumnLayout {
            width: parent.width
            spacing: 16

            Label {
                text: Texts.text("WhatsNewTitleText")
                font.pixelSize: 28
                Layout.topMargin: 32
                Layout.leftMargin: 32
            }
            Label {
                objectName: "_version"
                text: Texts.text("VersionText").replace("{0}", root.page.version)
                opacity: 0.75
                Layout.leftMargin: 32
            }
            Repeater {
                model: root.page.changes
                // The bullet apart from its text, so wrapped lines stay indented under the text.
                delegate: RowLayout {
                    id: changeRow
                    required property string modelData
                    spacing: 8
                    Layout.fillWidth: true
                    Layout.leftMargin: 32
                    Layout.rightMargin: 32
                    Label {
                        text: "\u2022"
                        Layout.alignment: Qt.AlignTop
                        Accessible.ignored: true
                    }
                    Label {
                        objectName: "changeText"
                        text: changeRow.modelData
                        wrapMode: Text.Wrap
                        Layout.fillWidth: true
                    }
                }
            }
            LinkButton {
                buttonName: "LearnMoreButton"
                text: Texts.text("LearnMoreText")
                available: root.page.learnMoreAvailable
                onClicked: root.page.learnMoreClicked()
                Layout.leftMargin: 24
                Layout.fillWidth: true
            }
            Button {
                id: continueButton
                objectName: "ContinueButton"
                text: Texts.text("ContinueText")
                highlighted: true
                onClicked: root.page.continueClicked()
                Accessible.name: text
                Accessible.onPressAction: root.page.continueClicked()
                Layout.leftMargin: 32
                Layout.bottomMargin: 32
            }
        }
    }
}
