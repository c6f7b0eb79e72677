import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Views

// A tip anchored below its target: title, text and a close button; closed() when it goes.
Popup {
    id: root
    property Item target
    property string title
    property string subtitle

    parent: root.target ? root.target : Overlay.overlay as Item
    // Starts at the target's left edge, so a tip never reaches back over what lies left of it.
    x: 0
    y: target ? target.height + 6 : 0
    width: 320
    padding: 12
    modal: false
    focus: true
    closePolicy: Popup.CloseOnEscape

    // The keyboard focus goes back where it was when the tip closes; when that control has
    // gone meanwhile (the page that held it was left), to the control the tip points at.
    property Item returnFocusTo: null
    onAboutToShow: returnFocusTo = parent ? parent.Window.activeFocusItem : null
    onClosed: {
        const back = returnFocusTo
        returnFocusTo = null
        if (back && back.visible && back.enabled) back.forceActiveFocus(Qt.TabFocusReason)
        else if (target && target.visible && target.enabled && target.activeFocusOnTab) target.forceActiveFocus(Qt.TabFocusReason)
    }

    ColumnLayout {
        width: parent.width
        spacing: 8
        RowLayout {
            Layout.fillWidth: true
            Label {
                objectName: "teachingTipTitle"
                text: root.title
                font.bold: true
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
            ToolButton {
                objectName: "teachingTipCloseButton"
                text: "\u2715"
                ToolTip.text: Texts.text("CloseText")
                ToolTip.visible: hovered
                Accessible.name: Texts.text("CloseText")
                Accessible.onPressAction: root.close()
                onClicked: root.close()
            }
        }
        Label {
            objectName: "teachingTipText"
            text: root.subtitle
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
    }
}
