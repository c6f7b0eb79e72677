import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Qt.labs.qmlmodels
import Velmora.Views

// The duplicate result list: numbered header rows and file rows, chosen by the rows'
// "template" role (DataTemplateStyleSelector). Fixed row heights and recycled delegates
// keep 40 000 rows smooth; thumbnails load asynchronously.
ListView {
    id: root
    objectName: "fileRowList"
    property FileRowListModel rowModel
    readonly property int headerHeight: 40
    readonly property int fileRowHeight: 96

    model: rowModel
    clip: true
    reuseItems: true
    cacheBuffer: fileRowHeight * 4
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

    delegate: DelegateChooser {
        role: "template"

        DelegateChoice {
            roleValue: "SeparatorTemplate"
            delegate: Item {
                required property string headerText
                width: ListView.view.width
                height: root.headerHeight
                Label {
                    anchors.left: parent.left
                    anchors.leftMargin: 12
                    anchors.bottom: parent.bottom
                    anchors.bottomMargin: 6
                    text: parent.headerText
                    font.bold: true
                    font.pixelSize: 16
                }
            }
        }

        DelegateChoice {
            roleValue: "DuplicateFileTemplate"
            delegate: ItemDelegate {
                id: fileRow
                required property var model
                required property int index
                required property string name
                required property string path
                required property string sizeText
                required property string createdDate
                required property bool fileChecked
                required property url thumbnail

                width: ListView.view.width
                height: root.fileRowHeight
                Accessible.name: name

                contentItem: RowLayout {
                    spacing: 12
                    CheckBox {
                        id: checkBox
                        objectName: "fileCheckBox"
                        checked: fileRow.fileChecked
                        // Written back on the user's action only.
                        onToggled: fileRow.model.fileChecked = checked
                        Accessible.name: Texts.text("SelectFileCheckText") + " " + fileRow.name
                        Accessible.onPressAction: { toggle(); toggled() }
                    }
                    Image {
                        source: fileRow.thumbnail
                        asynchronous: true
                        cache: false
                        sourceSize.width: 80
                        fillMode: Image.PreserveAspectFit
                        Layout.preferredWidth: 80
                        Layout.preferredHeight: 80
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        Label { text: fileRow.name; font.bold: true; elide: Text.ElideMiddle; Layout.fillWidth: true }
                        Label { text: fileRow.path; opacity: 0.75; elide: Text.ElideMiddle; Layout.fillWidth: true }
                        Label { text: fileRow.sizeText + "  \u00b7  " + fileRow.createdDate; opacity: 0.75 }
                    }
                    ToolButton {
                        objectName: "viewFileButton"
                        icon.source: "qrc:/Velmora/Icons/open.png"
                        ToolTip.text: Texts.text("ViewFileText")
                        ToolTip.visible: hovered
                        Accessible.name: ToolTip.text
                        Accessible.onPressAction: root.rowModel.viewFile(fileRow.index)
                        onClicked: root.rowModel.viewFile(fileRow.index)
                    }
                    ToolButton {
                        objectName: "viewFolderButton"
                        icon.source: "qrc:/Velmora/Icons/scan.png"
                        ToolTip.text: Texts.text("ViewFolderText")
                        ToolTip.visible: hovered
                        Accessible.name: ToolTip.text
                        Accessible.onPressAction: root.rowModel.viewFolder(fileRow.index)
                        onClicked: root.rowModel.viewFolder(fileRow.index)
                    }
                }
            }
        }
    }
}
