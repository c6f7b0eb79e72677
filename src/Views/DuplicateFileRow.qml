import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Views

// One file of a duplicate set: check box, thumbnail, name, path, size and creation date, and
// the open-file and show-in-folder buttons. The check box reports only the user's toggles
// to the page (which keeps the size total); a delegate re-bound to another row shows that
// row's state without counting anything.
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

    // A user's toggle breaks the check box's binding; take it up again once the row's
    // state arrives, and whenever the delegate shows another row.
    function rebind() { checkBox.checked = Qt.binding(() => row.fileChecked) }
    onFileCheckedChanged: rebind()
    ListView.onReused: rebind()

    contentItem: RowLayout {
        spacing: 12
        CheckBox {
            id: checkBox
            objectName: "fileCheckBox"
            checked: row.fileChecked
            onToggled: row.page.fileCheckToggled(row.index, checked)
            Accessible.name: Texts.text("SelectFileCheckText") + " " + row.name
            Accessible.onPressAction: { toggle(); toggled() }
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
            objectName: "viewFileButton"
            iconOnly: true
            iconName: "scan"
            text: Texts.text("ViewFileText")
            onClicked: row.rows.viewFile(row.index)
        }
        PageBarButton {
            objectName: "viewFolderButton"
            iconOnly: true
            iconName: "open"
            text: Texts.text("ViewFolderText")
            onClicked: row.rows.viewFolder(row.index)
        }
    }
}
