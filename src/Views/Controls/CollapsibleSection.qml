import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Universal
import QtQuick.Layouts

// A header row that shows or hides the content below it (the settings page's expanders).
ColumnLayout {
    id: root
    property string header
    property string description
    property bool expanded: false
    default property alias content: body.data

    spacing: 0

    AbstractButton {
        id: headerRow
        objectName: root.objectName ? root.objectName + "Header" : ""
        Layout.fillWidth: true
        text: root.header
        // A Tab stop that opens and closes with a click, Space, Enter or the Toggle and Press
        // actions. Qt Quick tells assistive technology no expanded state, so the header is
        // checkable (a check box to assistive technology), checked while the section is open.
        checkable: true
        checked: root.expanded
        onCheckedChanged: if (checked !== root.expanded) root.expanded = checked
        Keys.onReturnPressed: toggle()
        Keys.onEnterPressed: toggle()
        focusPolicy: Qt.StrongFocus
        hoverEnabled: true
        padding: 12
        Accessible.name: root.header
        Accessible.description: root.description
        Accessible.onPressAction: toggle()
        Accessible.onToggleAction: toggle()
        background: Rectangle {
            color: headerRow.down ? headerRow.Universal.listMediumColor
                 : headerRow.hovered ? headerRow.Universal.listLowColor : "transparent"
        }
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
