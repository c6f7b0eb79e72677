import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Views

// One chosen folder: its picture, name and path, the include-subfolders switch and the
// open and remove buttons. The rows do not notify: what is shown is the state when bound.
ItemDelegate {
    id: row
    required property int index
    required property var model
    required property string folderName
    required property string folderPath
    required property bool isDeepScanEnabled
    required property url thumbnail
    property FolderListModel folders
    // The empty-folder page lists its folders without these two.
    property bool showViewAndDeepScan: true

    height: 72
    hoverEnabled: true
    Accessible.name: folderName
    // A control of the row taking the keyboard focus brings the row into view.
    function showInList() { if (ListView.view) ListView.view.positionViewAtIndex(index, ListView.Contain) }
    // The remove button asks; hadFocus: it had the keyboard focus, which must not go with it.
    signal removeRequested(bool hadFocus)
    function focusRemoveButton() {
        const parts = contentItem.children
        for (let i = 0; i < parts.length; ++i)
            if (parts[i].objectName === "removeFolderButton") parts[i].forceActiveFocus(Qt.TabFocusReason)
    }

    contentItem: RowLayout {
        spacing: 12
        Image {
            source: row.thumbnail
            asynchronous: true
            cache: false
            sourceSize.width: 100
            fillMode: Image.PreserveAspectFit
            Layout.preferredWidth: 48
            Layout.preferredHeight: 48
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Label {
                objectName: "folderNameText"
                text: row.folderName
                font.bold: true
                elide: Text.ElideMiddle
                Layout.fillWidth: true
            }
            Label {
                objectName: "folderPathText"
                text: row.folderPath
                opacity: 0.75
                elide: Text.ElideMiddle
                Layout.fillWidth: true
            }
        }
        Switch {
            objectName: "deepScanSwitch"
            visible: row.showViewAndDeepScan
            text: Texts.text("IncludeSubfoldersText")
            checked: row.isDeepScanEnabled
            // Any change that differs from the folder's flag is the user's (click, Space, an
            // accessibility action); the row reports its new flag at once.
            onCheckedChanged: if (checked !== row.isDeepScanEnabled) row.model.isDeepScanEnabled = checked
            Accessible.name: text + " " + row.folderName
            onActiveFocusChanged: if (activeFocus) row.showInList()
        }
        PageBarButton {
            objectName: "viewChosenFolderButton"
            Accessible.name: text + " " + row.folderName
            onActiveFocusChanged: if (activeFocus) row.showInList()
            visible: row.showViewAndDeepScan
            iconOnly: true
            iconName: "open"
            text: Texts.text("OpenChosenFolderText")
            onClicked: row.folders.viewFolder(row.index)
        }
        PageBarButton {
            objectName: "removeFolderButton"
            Accessible.name: text + " " + row.folderName
            onActiveFocusChanged: if (activeFocus) row.showInList()
            iconOnly: true
            iconName: "clear"
            text: Texts.text("RemoveFolderText")
            onClicked: row.removeRequested(activeFocus)
        }
    }
}
