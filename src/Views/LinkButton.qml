import QtQuick
import QtQuick.Controls
import Velmora.Views

// A button that opens a web address. Without a configured address it is disabled and its
// tool tip says why.
Item {
    id: root
    property string buttonName
    property alias text: button.text
    property bool available: true
    property bool flat: true
    readonly property alias button: button
    signal clicked()

    implicitWidth: button.implicitWidth
    implicitHeight: button.implicitHeight

    Button {
        id: button
        objectName: root.buttonName
        anchors.fill: parent
        flat: root.flat
        enabled: root.available
        onClicked: root.clicked()
        Accessible.name: text
        Accessible.description: root.available ? "" : Texts.text("LinkNotConfiguredText")
        Accessible.onPressAction: if (enabled) root.clicked()
    }
    HoverHandler { id: hover }
    ToolTip.visible: !root.available && hover.hovered
    ToolTip.text: Texts.text("LinkNotConfiguredText")
    ToolTip.delay: 400
}
