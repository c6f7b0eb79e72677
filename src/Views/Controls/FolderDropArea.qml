import QtQuick
import QtQuick.Controls
import Velmora.Views

// Accepts folders dragged in from a file manager (copy action, file:// folders only) and
// shows "Drop folders here" while a drag is over it. foldersDropped gives the folders in the
// order of FolderDrop.folderPaths; the page hands them to its view model one after another.
DropArea {
    id: root
    signal foldersDropped(var paths)
    property bool acceptDrops: true

    keys: ["text/uri-list"]
    onEntered: (drag) => {
        drag.accepted = root.acceptDrops && drag.hasUrls && FolderDrop.hasLocalUrls(drag.urls)
        if (drag.accepted) drag.action = Qt.CopyAction
    }
    onDropped: (drop) => {
        const paths = FolderDrop.folderPaths(drop.urls)
        if (paths.length === 0) return
        drop.action = Qt.CopyAction
        drop.accept()
        root.foldersDropped(paths)
    }

    Rectangle {
        objectName: "dropOverlay"
        anchors.fill: parent
        visible: root.containsDrag
        color: root.palette.base
        opacity: 0.9
        border.color: root.palette.highlight
        border.width: 2
        Label {
            anchors.centerIn: parent
            text: Texts.text("DropHereText")
            font.pixelSize: 20
        }
    }
}
