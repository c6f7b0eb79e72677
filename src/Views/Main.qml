import QtQuick
import QtQuick.Controls
import Velmora.Views
import Velmora.Views as Views

ApplicationWindow {
    id: window
    objectName: "mainWindow"
    width: 1100
    height: 720
    visible: true
    title: "Velmora"

    // The root frame: start-up navigates it to the first page.
    // Qualified: QtQuick.Controls has a Frame of its own.
    Views.Frame {
        id: rootFrame
        objectName: "rootFrame"
        isRoot: true
        anchors.fill: parent
    }

    ContentDialogHost {}
    PickerHost {}
}
