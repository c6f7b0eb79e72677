import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// A header row that shows or hides the content below it (the settings page's expanders).
ColumnLayout {
    id: root
    property string header
    property string description
    property bool expanded: false
    default property alias content: body.data

    spacing: 0

    ItemDelegate {
        id: headerRow
        objectName: root.objectName ? root.objectName + "Header" : ""
        Layout.fillWidth: true
        text: root.header
        onClicked: root.expanded = !root.expanded
        // A Tab stop that opens and closes with Space or Enter. Qt Quick has no expanded state
        // for assistive technology, so the header is a toggle button, checked while open.
        focusPolicy: Qt.StrongFocus
        Accessible.role: Accessible.Button
        Accessible.name: root.header
        Accessible.description: root.description
        Accessible.checkable: true
        Accessible.checked: root.expanded
        Accessible.onPressAction: root.expanded = !root.expanded
        Accessible.onToggleAction: root.expanded = !root.expanded
        FocusFrame {}
        contentItem: RowLayout {
            spacing: 12
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                // The header's name and description already say these.
                Label { text: root.header; Layout.fillWidth: true; elide: Text.ElideRight; Accessible.ignored: true }
                Label {
                    Accessible.ignored: true
                    text: root.description
                    visible: text.length > 0
                    opacity: 0.7
                    font.pixelSize: 12
                    Layout.fillWidth: true
                    wrapMode: Text.Wrap
                }
            }
            Label { text: root.expanded ? "\u25B4" : "\u25BE"; Accessible.ignored: true }
        }
    }
    ColumnLayout {
        id: body
        visible: root.expanded
        Layout.fillWidth: true
        Layout.leftMargin: 16
        Layout.rightMargin: 16
        Layout.bottomMargin: 8
    }
}
