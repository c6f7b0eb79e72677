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
    // A dialog asked for without a title still has one, for the eye and the screen reader.
    title: bridge.title.length > 0 ? bridge.title : Texts.text("NoticeText")

    // The item that had the keyboard focus when the dialog opened gets it back when it closes.
    property Item returnFocusTo: null

    // The dialog's default button (primary when it names none); Enter presses it.
    function defaultButtonItem() {
        if (root.bridge.defaultButton === 2 && root.bridge.hasSecondaryButton) return secondaryButton
        if (root.bridge.defaultButton === 3 && root.bridge.hasCloseButton) return closeButton
        return primaryButton
    }

    function take(result) {
        if (root.bridge.answer(result, extensionTextBox.text))
            root.close()
    }

    Connections {
        target: root.bridge
        function onShowRequested() {
            extensionTextBox.text = root.bridge.inputText
            root.returnFocusTo = root.parent ? root.parent.Window.activeFocusItem : null
            root.open()
            if (root.bridge.hasTextInput)
                extensionTextBox.forceActiveFocus(Qt.TabFocusReason)
            else
                root.defaultButtonItem().forceActiveFocus(Qt.TabFocusReason)
        }
    }

    // In a real window the popup can take the focus for itself as it finishes opening; then
    // the control meant to have it takes it back, unless the user has moved it meanwhile.
    onOpened: {
        const now = root.parent ? root.parent.Window.activeFocusItem : null
        if (now === primaryButton || now === secondaryButton || now === closeButton || now === extensionTextBox) return
        if (root.bridge.hasTextInput) extensionTextBox.forceActiveFocus(Qt.TabFocusReason)
        else root.defaultButtonItem().forceActiveFocus(Qt.TabFocusReason)
    }

    // Escape or any other dismissal without a button answers None.
    onClosed: {
        const back = root.returnFocusTo
        root.returnFocusTo = null
        if (back && back.visible && back.enabled) back.forceActiveFocus(Qt.TabFocusReason)
        root.bridge.answer(0)
    }

    // The dialog's one content child, as wide as its content area, rather than its
    // contentItem: the entry is named by id, and ids inside the deferred contentItem would
    // cancel its deferral.
    ColumnLayout {
        width: parent ? parent.width : implicitWidth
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
            Accessible.name: Texts.text("ExtensionFieldText")
            Accessible.description: placeholderText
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

    // The buttons answer a click, Enter or Space, and the Press action of assistive technology.
    footer: RowLayout {
        spacing: 8
        Item { Layout.fillWidth: true }
        Button {
            id: primaryButton
            objectName: "primaryButton"
            text: root.bridge.primaryButtonText
            highlighted: root.bridge.defaultButton === 1
            onClicked: root.take(1)
            Accessible.name: text
            Accessible.onPressAction: clicked()
            // Also when the window gives the focus back, which the style does not show.
            FocusFrame {}
        }
        Button {
            id: secondaryButton
            objectName: "secondaryButton"
            visible: root.bridge.hasSecondaryButton
            text: root.bridge.secondaryButtonText
            onClicked: root.take(2)
            Accessible.name: text
            Accessible.onPressAction: clicked()
            // Also when the window gives the focus back, which the style does not show.
            FocusFrame {}
        }
        Button {
            id: closeButton
            objectName: "closeButton"
            visible: root.bridge.hasCloseButton
            text: root.bridge.closeButtonText
            onClicked: root.take(0)
            Accessible.name: text
            Accessible.onPressAction: clicked()
            // Also when the window gives the focus back, which the style does not show.
            FocusFrame {}
        }
        Item { implicitWidth: 4 }
    }
}
