import QtQuick
import QtQuick.Controls
import Velmora.Views

// Takes folders dragged in from a file manager as a copy and shows "Drop folders here" while a
// drag is over it. foldersDropped gives the dropped file:// addresses; the page keeps the
// folders among them.
DropArea {
    id: root
    signal foldersDropped(var paths)

    keys: ["text/uri-list"]
    onEntered: (drag) => {
        drag.accepted = drag.hasUrls
        if (drag.accepted) drag.action = Qt.CopyAction
    }
    onDropped: (drop) => {
        if (!drop.hasUrls) return
        drop.action = Qt.CopyAction
        drop.accept()
        root.foldersDropped(drop.urls)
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
