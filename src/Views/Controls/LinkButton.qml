import QtQuick
import QtQuick.Controls
import Velmora.Views

// A button that opens a web address. Without a configured address it is disabled, and the
// reason stands as text beside it (also its tool tip), where the keyboard user reads it too.
Item {
    id: root
    property string buttonName
    property alias text: button.text
    property bool available: true
    property bool flat: true
    readonly property alias button: button
    signal clicked()

    // The reason's one-line width, measured apart from the label: a wrapped label's own
    // implicit width follows its width, which would loop through the layout.
    readonly property real reasonWidth: Math.ceil(reasonMetrics.advanceWidth)
    TextMetrics {
        id: reasonMetrics
        font: reason.font
        text: reason.text
    }

    implicitWidth: button.implicitWidth + (reason.visible ? 12 + reasonWidth : 0)
    implicitHeight: Math.max(button.implicitHeight, reason.visible ? reason.height : 0)

    Button {
        id: button
        objectName: root.buttonName
        width: implicitWidth
        anchors.verticalCenter: parent.verticalCenter
        flat: root.flat
        enabled: root.available
        onClicked: root.clicked()
        Accessible.name: text
        Accessible.description: root.available ? "" : Texts.text("LinkNotConfiguredText")
        Accessible.onPressAction: if (enabled) root.clicked()
        // Also when the focus comes back from the browser.
        FocusFrame {}
    }
    Label {
        id: reason
        objectName: root.buttonName ? root.buttonName + "Reason" : ""
        visible: !root.available
        text: Texts.text("LinkNotConfiguredText")
        opacity: 0.75
        // In a narrow layout the reason wraps beside the button instead of running off.
        width: Math.min(root.reasonWidth, Math.max(0, root.width - button.width - 12))
        wrapMode: Text.WordWrap
        anchors.left: button.right
        anchors.leftMargin: 12
        anchors.verticalCenter: parent.verticalCenter
    }
    HoverHandler { id: hover }
    ToolTip.visible: !root.available && hover.hovered
    ToolTip.text: Texts.text("LinkNotConfiguredText")
    ToolTip.delay: 400
}
