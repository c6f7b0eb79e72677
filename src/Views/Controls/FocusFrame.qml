import QtQuick
import QtQuick.Controls.Universal

// A frame around its parent while that has keyboard focus, whatever moved the focus there
// (Tab, the arrow keys, a dialog giving it back), in the theme's foreground colour.
Rectangle {
    property Item control: parent
    anchors.fill: parent
    visible: control !== null && control.activeFocus
    color: "transparent"
    border.width: 2
    border.color: Universal.foreground
    z: 10
}
