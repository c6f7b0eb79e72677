import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Universal
import QtQuick.Layouts
import Qt.labs.qmlmodels
import Velmora.Views

// The duplicate-scan page: the command bar, the chosen folders (before a scan) or the
// numbered result sets (after it), the progress, and the summary of what can be deleted.
// Every panel's visibility reads the view model, never another element's visibility.
Item {
    id: root
    objectName: "scanDuplicatesPage"
    required property ScanDuplicatesPageLogic page
    readonly property ScanDuplicatesPageVMBaseAdapter vm: page.dataContext

    Connections {
        target: root.page
        function onAddFolderTipRequested() { addFolderTip.open() }
        function onSelectionMenuHideRequested() { selectionMenu.close() }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 12
        spacing: 8

        // The command bar.
        RowLayout {
            Layout.fillWidth: true
            spacing: 2

            PageBarButton {
                id: addFolderButton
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
                    Repeater {
                        model: [
                            ["ByName", "SortByNameText"], ["ByNameDesc", "SortByNameDescText"],
                            ["ByNameLength", "SortByNameLengthText"], ["ByNameLengthDesc", "SortByNameLengthDescText"],
                            ["BySize", "SortBySizeText"], ["BySizeDesc", "SortBySizeDescText"],
                            ["ByPath", "SortByPathText"], ["ByPathDesc", "SortByPathDescText"],
                            ["ByCreatedDateOldFirst", "SortByCreatedOldFirstText"],
                            ["ByCreatedDateNewFirst", "SortByCreatedNewFirstText"]
                        ]
                        MenuItem {
                            required property var modelData
                            objectName: "sort" + modelData[0]
                            text: Texts.text(modelData[1])
                            onTriggered: root.vm.sort(modelData[0])
                        }
                    }
                }
            }
            PageBarButton {
                id: selectionButton
                objectName: "SelectionAppBarButton"
                iconName: "select"
                text: Texts.text("SelectText")
                enabled: root.vm.sortButtonEnabled
                onClicked: selectionMenu.open()

                Menu {
                    id: selectionMenu
                    objectName: "SelectionMenuFlyout"
                    y: selectionButton.height
                    width: 360
                    MenuItem {
                        objectName: "selectAllMenuItem"
                        text: Texts.text("SelectAllText")
                        onTriggered: root.vm.select("selectAll")
                    }
                    MenuItem {
                        objectName: "selectDupesMenuItem"
                        text: Texts.text("SelectDupesText")
                        onTriggered: root.vm.select("selectDupes")
                    }
                    MenuItem {
                        objectName: "unselectAllMenuItem"
                        text: Texts.text("UnselectAllText")
                        onTriggered: root.vm.select("unselectAll")
                    }
                    MenuSeparator {}
                    // A heading, not an item: it takes no hover or focus.
                    Label {
                        text: Texts.text("SelectByFolderText")
                        opacity: 0.7
                        leftPadding: 12
                        topPadding: 6
                        bottomPadding: 6
                    }
                    // One entry per chosen folder, after the fixed items above.
                    Instantiator {
                        model: root.vm.menuFlyoutItems
                        delegate: MenuItem {
                            required property int index
                            required property string folderName
                            required property string folderPath
                            objectName: "selectByFolderMenuItem"
                            text: folderName
                            ToolTip.text: folderPath
                            ToolTip.visible: hovered
                            ToolTip.delay: 600
                            // The menu closes when the view model asks, after the checks changed.
                            onTriggered: root.vm.menuFlyoutItems.select(index)
                        }
                        onObjectAdded: (index, object) => selectionMenu.insertItem(5 + index, object)
                        onObjectRemoved: (index, object) => selectionMenu.removeItem(object)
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
            PageBarButton {
                objectName: "SaveResultsAppBarButton"
                iconName: "save"
                text: Texts.text("SaveResultsText")
                onClicked: root.vm.saveResults()
            }
            PageBarButton {
                objectName: "LoadResultsAppBarButton"
                iconName: "open"
                text: Texts.text("LoadResultsText")
                onClicked: root.vm.loadResults()
            }
        }

        RowLayout {
            Layout.fillWidth: true
            visible: root.vm.progressBarVisible || root.vm.isAnalyzing
            ProgressBar {
                objectName: "scanProgressBar"
                Layout.fillWidth: true
                from: 0
                to: 100
                value: root.vm.scanProgress
                visible: root.vm.progressBarVisible
            }
            BusyIndicator {
                objectName: "scanBusyIndicator"
                running: root.vm.isAnalyzing
                visible: running
                Layout.preferredWidth: 32
                Layout.preferredHeight: 32
            }
        }

        // Before a scan: the chosen folders and the scan button.
        ColumnLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: root.vm.folderListVisible
            spacing: 8

            ListView {
                id: foldersList
                objectName: "foldersList"
                Layout.fillWidth: true
                Layout.fillHeight: true
                clip: true
                spacing: 4
                model: root.vm.folderList
                enabled: root.vm.isFolderViewEnabled
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar {}

                Label {
                    anchors.centerIn: parent
                    width: parent.width - 40
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    visible: foldersList.count === 0
                    text: Texts.text("NoFoldersChosenText")
                    opacity: 0.7
                }

                delegate: ChosenFolderRow {
                    width: ListView.view.width
                    folders: root.vm.folderList
                    showViewAndDeepScan: true
                }
            }
            Button {
                objectName: "ScanButton"
                text: Texts.text("ScanText")
                icon.source: "qrc:/Velmora/Icons/scan.png"
                highlighted: true
                enabled: root.vm.isFolderViewEnabled
                Layout.alignment: Qt.AlignRight
                onClicked: root.vm.scanFolders()
                Accessible.onPressAction: if (enabled) clicked()
            }
        }

        // After a scan: the sets, the summary and the result commands.
        ColumnLayout {
            objectName: "resultsGrid"
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: root.vm.resultListVisible
            spacing: 6

            Label {
                objectName: "duplicateCountText"
                text: root.vm.totalDuplicateCount
                font.pixelSize: 16
                Layout.fillWidth: true
                elide: Text.ElideRight
            }

            ListView {
                id: duplicatesListView
                objectName: "duplicatesListView"
                Layout.fillWidth: true
                Layout.fillHeight: true
                clip: true
                reuseItems: true
                cacheBuffer: 400
                boundsBehavior: Flickable.StopAtBounds
                model: root.vm.fileContentModels
                ScrollBar.vertical: ScrollBar {}

                delegate: DelegateChooser {
                    role: "template"

                    DelegateChoice {
                        roleValue: "SeparatorTemplate"
                        delegate: Item {
                            required property string headerText
                            width: ListView.view.width
                            height: 40
                            Label {
                                objectName: "setHeaderText"
                                anchors.left: parent.left
                                anchors.leftMargin: 8
                                anchors.bottom: parent.bottom
                                anchors.bottomMargin: 6
                                text: parent.headerText
                                font.bold: true
                                font.pixelSize: 16
                                color: Universal.accent
                            }
                        }
                    }

                    DelegateChoice {
                        roleValue: "DuplicateFileTemplate"
                        delegate: DuplicateFileRow {
                            width: ListView.view.width
                            page: root.page
                            rows: root.vm.fileContentModels
                        }
                    }
                }
            }

            RowLayout {
                Layout.fillWidth: true
                spacing: 4
                Label {
                    objectName: "duplicatesSizeText"
                    text: root.vm.totalDuplicatesSizeText
                    font.pixelSize: 15
                    elide: Text.ElideRight
                    Layout.fillWidth: true
                }
                PageBarButton {
                    objectName: "BackupButton"
                    iconName: "backup"
                    text: Texts.text("BackupText")
                    onClicked: root.vm.backup()
                }
                PageBarButton {
                    objectName: "DeleteButton"
                    iconName: "delete"
                    text: Texts.text("DeleteText")
                    onClicked: root.vm.deleteDuplicates()
                }
            }
        }
    }

    // Folders dropped anywhere on the page are added, also while a scan runs or results show.
    FolderDropArea {
        objectName: "foldersDropArea"
        anchors.fill: parent
        onFoldersDropped: (paths) => root.page.dropFolders(paths)
    }

    TeachingTip {
        id: addFolderTip
        objectName: "ToggleThemeTeachingTip2"
        target: addFolderButton
        title: Texts.text("AddFolderTipTitleText")
        subtitle: Texts.text("AddFolderTipText")
        onClosed: root.page.addFolderTipClosed()
    }
}
