import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Views

// A scan page's chosen folders with the scan button, shown before a scan as the view model
// says; the list and the button are enabled while folders may be changed.
ColumnLayout {
    id: root
    property VMBaseAdapter vm
    // The duplicate-scan page's rows also have the include-subfolders switch and open button.
    property bool showViewAndDeepScan: true

    visible: vm.folderListVisible
    spacing: 8
    // Where the keyboard focus goes when the last chosen folder is removed by key.
    property Item focusWhenEmpty: null

    // A folder removed by key leaves the focus on the remove button of the row that took its
    // place (or of the new last row), else on focusWhenEmpty, not with the removed row.
    function removeFolder(index, keepFocus) {
        (foldersList.model as FolderListModel).removeFolder(index)
        if (keepFocus) focusRemoveButtonNear(index)
    }
    function focusRemoveButtonNear(index) {
        foldersList.forceLayout()
        if (foldersList.count === 0) {
            if (focusWhenEmpty && focusWhenEmpty.visible && focusWhenEmpty.enabled) focusWhenEmpty.forceActiveFocus(Qt.TabFocusReason)
            return
        }
        const at = Math.min(index, foldersList.count - 1)
        foldersList.positionViewAtIndex(at, ListView.Contain)
        const next = foldersList.itemAtIndex(at) as ChosenFolderRow
        if (next) next.focusRemoveButton()
    }

    ListView {
        id: foldersList
        objectName: "foldersList"
        Layout.fillWidth: true
        Layout.fillHeight: true
        clip: true
        spacing: 4
        model: root.vm.folderList
        enabled: root.vm.isFolderViewEnabled
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        Label {
            anchors.centerIn: parent
            width: parent.width - 40
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            visible: foldersList.count === 0
            text: Texts.text("NoFoldersChosenText")
            opacity: 0.7
        }

        delegate: ChosenFolderRow {
            width: ListView.view.width
            folders: ListView.view.model as FolderListModel
            showViewAndDeepScan: root.showViewAndDeepScan // qmllint disable unqualified
            onRemoveRequested: (hadFocus) => root.removeFolder(index, hadFocus) // qmllint disable unqualified
        }
    }
    Button {
        objectName: "ScanButton"
        text: Texts.text("ScanText")
        icon.source: "qrc:/Velmora/Icons/scan.png"
        highlighted: true
        enabled: root.vm.isFolderViewEnabled
        Layout.alignment: Qt.AlignRight
        onClicked: root.vm.scanFolders()
        Accessible.name: text
        Accessible.onPressAction: if (enabled) clicked()
        FocusFrame {}
    }
}
