import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Views

// One file of a duplicate set: check box, thumbnail, name, path, size and creation date, and
// the open-file and show-in-folder buttons. The check box reports every change that differs
// from the row's state (a click, Space, an accessibility action) to the page, which keeps the
// size total; a change that comes from the row itself (or from re-binding a reused delegate
// to another row) equals the row's state and reports nothing.
ItemDelegate {
    id: row
    required property int index
    required property string name
    required property string path
    required property string sizeText
    required property string createdDate
    required property bool fileChecked
    required property url thumbnail
    property ScanDuplicatesPageLogic page
    property FileRowListModel rows

    height: 96
    hoverEnabled: true
    Accessible.name: name
    // The list's Tab stop is its current row: Space on it toggles its check box, and Tab goes
    // on through the row's own controls, then leaves the list (the other rows are reached with
    // the arrow keys). A control of the row that takes the focus (a click) makes it current.
    Keys.onSpacePressed: checkBox.toggle()
    // Only the row's own Tab: a Tab its last control passes up leaves the list.
    Keys.onTabPressed: (event) => {
        if (row.Window.activeFocusItem === row) checkBox.forceActiveFocus(Qt.TabFocusReason)
        else event.accepted = false
    }
    onActiveFocusChanged: if (activeFocus) takeCurrent()
    function takeCurrent() { if (ListView.view && ListView.view.currentIndex !== index) ListView.view.currentIndex = index }
    // A delegate parked for reuse (its row scrolled away or left the list) is hidden, so it
    // leaves the accessible tree and can hold no focus.
    ListView.onPooled: visible = false
    ListView.onReused: visible = true
    FocusFrame {}

    // The controls are the row's own children, laid out in its padding, not its contentItem:
    // the Tab chain names them by id, and ids inside the deferred contentItem would cancel
    // its deferral. The style's text item is not needed.
    contentItem: null
    RowLayout {
        x: row.leftPadding
        y: row.topPadding
        width: row.availableWidth
        height: row.availableHeight
        spacing: 12
        CheckBox {
            id: checkBox
            objectName: "fileCheckBox"
            checked: row.fileChecked
            onCheckedChanged: if (checked !== row.fileChecked) row.page.fileCheckToggled(row.index, checked)
            activeFocusOnTab: false
            KeyNavigation.tab: viewFileButton
            // Not KeyNavigation: that would give the row a Tab to this box for good.
            Keys.onBacktabPressed: row.forceActiveFocus(Qt.BacktabFocusReason)
            onActiveFocusChanged: if (activeFocus) row.takeCurrent()
            Accessible.name: Texts.text("SelectFileCheckText") + " " + row.name
        }
        Image {
            objectName: "fileThumbnail"
            source: row.thumbnail
            asynchronous: true
            cache: false
            sourceSize.width: 80
            fillMode: Image.PreserveAspectFit
            Layout.preferredWidth: 80
            Layout.preferredHeight: 80
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Label {
                objectName: "fileNameText"
                text: row.name
                font.bold: true
                elide: Text.ElideMiddle
                Layout.fillWidth: true
            }
            Label {
                objectName: "filePathText"
                text: row.path
                opacity: 0.75
                elide: Text.ElideMiddle
                Layout.fillWidth: true
            }
            // In a narrow window the date gives way (elides), so the buttons stay in sight.
            RowLayout {
                spacing: 16
                Layout.fillWidth: true
                Label { objectName: "fileSizeText"; text: row.sizeText }
                Label {
                    objectName: "fileCreatedText"
                    text: row.createdDate
                    opacity: 0.75
                    elide: Text.ElideRight
                    Layout.fillWidth: true
                }
            }
        }
        PageBarButton {
            id: viewFileButton
            objectName: "viewFileButton"
            activeFocusOnTab: false
            KeyNavigation.tab: viewFolderButton
            onActiveFocusChanged: if (activeFocus) row.takeCurrent()
            Accessible.name: text + " " + row.name
            iconOnly: true
            iconName: "scan"
            text: Texts.text("ViewFileText")
            onClicked: row.rows.viewFile(row.index)
        }
        PageBarButton {
            id: viewFolderButton
            objectName: "viewFolderButton"
            activeFocusOnTab: false
            onActiveFocusChanged: if (activeFocus) row.takeCurrent()
            Accessible.name: text + " " + row.name
            iconOnly: true
            iconName: "open"
            text: Texts.text("ViewFolderText")
            onClicked: row.rows.viewFolder(row.index)
        }
    }
}
