import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Universal
import QtQuick.Layouts
import Qt.labs.qmlmodels
import Velmora.Views

// The empty-folder page: the command bar, the chosen folders (before a scan) or the
// numbered empty folders found (after it) with the count line and the delete button.
// Every panel's visibility reads the view model, never another element's visibility.
Item {
    id: root
    objectName: "emptyFolderScanPage"
    required property EmptyFolderScanPageLogic page
    readonly property EmptyFolderScanPageVMBaseAdapter vm: page.dataContext

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 12
        spacing: 8

        RowLayout {
            Layout.fillWidth: true
            spacing: 2

            PageBarButton {
                objectName: "AddFolderAppBarButton"
                iconName: "add"
                text: Texts.text("AddFolderText")
                enabled: root.vm.isFolderViewEnabled
                onClicked: root.vm.addFolder()
            }
            Item { Layout.fillWidth: true }
            PageBarButton {
                id: sortButton
                objectName: "SortAppBarButton"
                iconName: "sort"
                text: Texts.text("SortText")
                enabled: root.vm.sortButtonEnabled
                onClicked: sortMenu.open()

                Menu {
                    id: sortMenu
                    objectName: "SortMenuFlyout"
                    y: sortButton.height
                    MenuItem {
                        objectName: "sortByName"
                        text: Texts.text("SortByNameText")
                        onTriggered: root.vm.sortByName()
                    }
                    MenuItem {
                        objectName: "sortByPath"
                        text: Texts.text("SortByPathText")
                        onTriggered: root.vm.sortByPath()
                    }
                }
            }
            PageBarButton {
                objectName: "ClearAppBarButton"
                iconName: "clear"
                text: Texts.text("ClearText")
                enabled: root.vm.clearButtonEnabled
                onClicked: root.vm.clearAll()
            }
        }

        ScanProgressRow {
            Layout.fillWidth: true
            vm: root.vm
        }

        // Before a scan: the chosen folders and the scan button.
        ChosenFolderPanel {
            Layout.fillWidth: true
            Layout.fillHeight: true
            vm: root.vm
            showViewAndDeepScan: false
        }

        // After a scan: the empty folders found, their count and the delete button.
        ColumnLayout {
            objectName: "resultsGrid"
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: root.vm.resultListVisible
            spacing: 6

            Label {
                objectName: "emptyFolderCountText"
                text: root.vm.totalEmptyFoldersCount
                font.pixelSize: 16
                elide: Text.ElideRight
                Layout.fillWidth: true
            }

            ListView {
                id: emptyFoldersListView
                objectName: "emptyFoldersListView"
                Layout.fillWidth: true
                Layout.fillHeight: true
                clip: true
                reuseItems: true
                cacheBuffer: 400
                boundsBehavior: Flickable.StopAtBounds
                // No rows until the first scan.
                model: root.vm.hasFolderContentModels ? root.vm.folderContentModels : null
                ScrollBar.vertical: ScrollBar {}

                delegate: DelegateChooser {
                    role: "template"

                    DelegateChoice {
                        roleValue: "SeparatorTemplate"
                        delegate: SetHeaderRow { width: ListView.view.width }
                    }

                    DelegateChoice {
                        roleValue: "EmptyFolderTemplate"
                        delegate: ItemDelegate {
                            id: folderRow
                            required property int index
                            required property var model
                            required property string name
                            required property string path
                            required property string createdDate
                            required property bool isChecked
                            required property url thumbnail
                            width: ListView.view.width
                            height: 72
                            hoverEnabled: true
                            Accessible.name: name

                            contentItem: RowLayout {
                                spacing: 12
                                CheckBox {
                                    id: checkBox
                                    objectName: "folderCheckBox"
                                    checked: folderRow.isChecked
                                    // Written back on the user's action only; an undetermined
                                    // state is never offered, so this is true or false.
                                    onToggled: folderRow.model.isChecked = checked
                                    Accessible.name: Texts.text("SelectFolderCheckText") + " " + folderRow.name
                                    Accessible.onPressAction: { toggle(); toggled() }
                                }
                                Image {
                                    source: folderRow.thumbnail
                                    asynchronous: true
                                    cache: false
                                    sourceSize.width: 100
                                    fillMode: Image.PreserveAspectFit
                                    Layout.preferredWidth: 48
                                    Layout.preferredHeight: 48
                                }
                                ColumnLayout {
                                    Layout.fillWidth: true
                                    spacing: 2
                                    Label {
                                        objectName: "folderNameText"
                                        text: folderRow.name
                                        font.bold: true
                                        elide: Text.ElideMiddle
                                        Layout.fillWidth: true
                                    }
                                    Label {
                                        objectName: "folderPathText"
                                        text: folderRow.path
                                        opacity: 0.75
                                        elide: Text.ElideMiddle
                                        Layout.fillWidth: true
                                    }
                                    Label {
                                        objectName: "folderCreatedText"
                                        text: folderRow.createdDate
                                        opacity: 0.75
                                    }
                                }
                                PageBarButton {
                                    objectName: "viewEmptyFolderButton"
                                    iconOnly: true
                                    iconName: "open"
                                    text: Texts.text("OpenEmptyFolderText")
                                    onClicked: root.vm.folderContentModels.viewFolder(folderRow.index)
                                }
                            }
                        }
                    }
                }
            }

            RowLayout {
                Layout.fillWidth: true
                Item { Layout.fillWidth: true }
                PageBarButton {
                    objectName: "DeleteButton"
                    iconName: "delete"
                    text: Texts.text("DeleteText")
                    onClicked: root.vm.deleteEmptyFolders()
                }
            }
        }
    }

    FolderDropArea {
        objectName: "foldersDropArea"
        anchors.fill: parent
        onFoldersDropped: (paths) => root.page.dropFolders(paths)
    }
}
