import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Universal

// The numbered header row ("Set - n") before each group of a result list.
Item {
    id: row
    required property string headerText
    height: 40
    Accessible.role: Accessible.StaticText
    Accessible.name: headerText
    // Parked for reuse: hidden, out of the accessible tree and the focus.
    ListView.onPooled: visible = false
    ListView.onReused: visible = true
    FocusFrame {}
    Label {
        objectName: "setHeaderText"
        anchors.left: parent.left
        anchors.leftMargin: 8
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 6
        text: row.headerText
        font.bold: true
        font.pixelSize: 16
        color: Universal.accent
        Accessible.ignored: true
    }
}
