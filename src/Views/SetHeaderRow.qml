import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Universal

// The numbered header row ("Set - n") before each group of a result list.
Item {
    id: row
    required property string headerText
    height: 40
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
    }
}
