import QtQuick
import Velmora.Views

// The window's file and folder pickers (Qt's widget file dialog, kept above this window);
// a cancelled picker answers with none.
Item {
    id: root
    objectName: "pickerHost"

    readonly property PickerBridge bridge: PickerBridge { window: root.Window.window }
}
