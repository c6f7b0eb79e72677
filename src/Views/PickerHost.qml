import QtQuick
import QtQuick.Dialogs
import Velmora.Views

// The window's file and folder pickers; a cancelled picker answers with none.
Item {
    id: root
    objectName: "pickerHost"

    readonly property PickerBridge bridge: PickerBridge {}

    Connections {
        target: root.bridge
        function onOpenFileRequested() {
            fileDialog.fileMode = FileDialog.OpenFile
            fileDialog.open()
        }
        function onSaveFileRequested() {
            fileDialog.fileMode = FileDialog.SaveFile
            if (root.bridge.startFolder.toString() !== "")
                fileDialog.currentFolder = root.bridge.startFolder
            fileDialog.selectedFile = root.bridge.suggestedFile
            fileDialog.open()
        }
        function onFolderRequested() {
            if (root.bridge.startFolder.toString() !== "")
                folderDialog.currentFolder = root.bridge.startFolder
            folderDialog.open()
        }
    }

    FileDialog {
        id: fileDialog
        objectName: "fileDialog"
        nameFilters: root.bridge.nameFilters
        defaultSuffix: root.bridge.defaultSuffix
        onAccepted: root.bridge.picked(selectedFile)
        onRejected: root.bridge.picked("")
    }

    FolderDialog {
        id: folderDialog
        objectName: "folderDialog"
        onAccepted: root.bridge.picked(selectedFolder)
        onRejected: root.bridge.picked("")
    }
}
