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
