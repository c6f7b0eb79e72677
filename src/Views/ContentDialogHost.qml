import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Views

// The window's content dialog: modal, one at a time, shown when the program asks through
// its bridge; the button taken (or a dismissal) answers the waiting code. A dialog with a
// text entry may refuse its primary button: it then stays open and shows the error line.
Dialog {
    id: root
    objectName: "contentDialogHost"

    readonly property ContentDialogBridge bridge: ContentDialogBridge {}

    modal: true
    closePolicy: Popup.CloseOnEscape
    anchors.centerIn: Overlay.overlay
    width: Math.min(520, (Overlay.overlay ? Overlay.overlay.width : 560) - 40)
    title: bridge.title

    function take(result) {
        if (root.bridge.answer(result, extensionTextBox.text))
            root.close()
    }

    Connections {
        target: root.bridge
        function onShowRequested() {
            extensionTextBox.text = root.bridge.inputText
            root.open()
            if (root.bridge.hasTextInput)
                extensionTextBox.forceActiveFocus()
            else
                primaryButton.forceActiveFocus()
        }
    }

    // Escape or any other dismissal without a button answers None.
    onClosed: root.bridge.answer(0)

    contentItem: ColumnLayout {
        spacing: 8
        Label {
            objectName: "contentText"
            Layout.fillWidth: true
            text: root.bridge.content
            wrapMode: Text.Wrap
        }
        TextField {
            id: extensionTextBox
            objectName: "ExtensionTextBox"
            Layout.fillWidth: true
            visible: root.bridge.hasTextInput
            placeholderText: root.bridge.placeholderText
            Keys.onReturnPressed: root.take(1)
            Keys.onEnterPressed: root.take(1)
        }
        Label {
            objectName: "ErrorTextBlock"
            Layout.fillWidth: true
            visible: root.bridge.hasTextInput && text.length > 0
            text: root.bridge.errorText
            color: "#c42b1c"
            wrapMode: Text.Wrap
        }
    }

    footer: RowLayout {
        spacing: 8
        Item { Layout.fillWidth: true }
        Button {
            id: primaryButton
            objectName: "primaryButton"
            text: root.bridge.primaryButtonText
            highlighted: root.bridge.defaultButton === 1
            Keys.onReturnPressed: root.take(1)
            Keys.onEnterPressed: root.take(1)
            onClicked: root.take(1)
        }
        Button {
            objectName: "secondaryButton"
            visible: root.bridge.hasSecondaryButton
            text: root.bridge.secondaryButtonText
            onClicked: root.take(2)
        }
        Button {
            objectName: "closeButton"
            visible: root.bridge.hasCloseButton
            text: root.bridge.closeButtonText
            onClicked: root.take(0)
        }
        Item { implicitWidth: 4 }
    }
}
