import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Universal
import QtQuick.Layouts
import Velmora.Views

// The duplicate-scan page: the command bar, the chosen folders (before a scan) or the
// numbered result sets (after it), the progress, and the summary of what can be deleted.
// Every panel's visibility reads the view model, never another element's visibility.
Item {
    id: root
    objectName: "scanDuplicatesPage"
    required property ScanDuplicatesPageLogic page
    readonly property ScanDuplicatesPageVMBaseAdapter vm: page.dataContext
    Accessible.role: Accessible.PageTab
    Accessible.name: page.kindTextKey.length > 0 ? Texts.text(page.kindTextKey) : ""

    // When results arrive, the keyboard focus goes to the first file (or the count line).
    // The list is filled in batches after it is shown: while its first rows are still on the
    // way the focus waits for them.
    property bool focusWhenFilled: false
    function focusFirstResult() {
        focusWhenFilled = false
        if (!root.vm.resultListVisible) return
        if (duplicatesListView.count > 0) {
            duplicatesListView.currentIndex = duplicatesListView.count > 1 ? 1 : 0
            duplicatesListView.positionViewAtBeginning()
            duplicatesListView.forceActiveFocus(Qt.TabFocusReason)
        } else if (root.vm.isAnalyzing) {
            focusWhenFilled = true
        } else {
            duplicateCountText.forceActiveFocus(Qt.TabFocusReason)
        }
    }

    // A scan of this page runs: its folders are fixed and no result is shown yet, or the list
    // is being filled, sorted or loaded. Saving and loading wait for it.
    readonly property bool scanRunning: vm.isAnalyzing || (!vm.isFolderViewEnabled && vm.folderListVisible)
    // In a narrow window the less-used commands move into the bar's overflow menu.
    readonly property real barRoom: width - 24
    readonly property real fullBarWidth: addFolderButton.implicitWidth + sortButton.implicitWidth
        + selectionButton.implicitWidth + clearButton.implicitWidth + saveResultsButton.implicitWidth
        + loadResultsButton.implicitWidth + 24
    // Set after the window's layout pass: a command shown or hidden during that pass would
    // not be laid out again.
    property bool overflow: false
    function updateOverflow() { overflow = fullBarWidth > barRoom }
    onBarRoomChanged: Qt.callLater(updateOverflow) // qmllint disable type
    onFullBarWidthChanged: Qt.callLater(updateOverflow) // qmllint disable type
    Component.onCompleted: updateOverflow()
    // The sort key the list was last sorted with; none after a scan, a load or a clear.
    property string currentSortKey: ""

    Connections {
        target: root.vm
        // Back to choosing folders (a clear): the next list comes in scan order.
        function onIsFolderViewEnabledChanged() { if (root.vm.isFolderViewEnabled) root.currentSortKey = "" }
    }

    Connections {
        target: root.page
        function onAddFolderTipRequested() { addFolderTip.open() }
        function onSelectionMenuHideRequested() { selectionMenu.close() }
    }
    Connections {
        target: root.vm
        function onFolderListVisibilityChanged() { Qt.callLater(root.focusFirstResult) } // qmllint disable type
        function onIsAnalyzingChanged() { if (root.focusWhenFilled && !root.vm.isAnalyzing) Qt.callLater(root.focusFirstResult) } // qmllint disable type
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
                menuShown: sortMenu.visible

                Menu {
                    id: sortMenu
                    objectName: "SortMenuFlyout"
                    y: sortButton.height
                    // Wide enough for the longest label and the mark of the current order.
                    width: 340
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
                            checkable: true
                            checked: root.currentSortKey === modelData[0] // qmllint disable unqualified
                            onTriggered: {
                                root.currentSortKey = modelData[0] // qmllint disable unqualified
                                // A click toggles the mark; the key alone decides it.
                                checked = Qt.binding(() => root.currentSortKey === modelData[0])
                                root.vm.sort(modelData[0])
                            }
                            Accessible.name: text
                            Accessible.onPressAction: clicked()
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
                menuShown: selectionMenu.visible

                Menu {
                    id: selectionMenu
                    objectName: "SelectionMenuFlyout"
                    y: selectionButton.height
                    width: 360
                    MenuItem {
                        objectName: "selectAllMenuItem"
                        text: Texts.text("SelectAllText")
                        onTriggered: root.vm.select("selectAll")
                        Accessible.name: text
                        Accessible.onPressAction: clicked()
                    }
                    MenuItem {
                        objectName: "selectDupesMenuItem"
                        text: Texts.text("SelectDupesText")
                        onTriggered: root.vm.select("selectDupes")
                        Accessible.name: text
                        Accessible.onPressAction: clicked()
                    }
                    MenuItem {
                        objectName: "unselectAllMenuItem"
                        text: Texts.text("UnselectAllText")
                        onTriggered: root.vm.select("unselectAll")
                        Accessible.name: text
                        Accessible.onPressAction: clicked()
                    }
                    MenuSeparator {}
                    // A heading, not a choice: it takes no hover or focus.
                    MenuItem {
                        id: folderHeading
                        objectName: "selectByFolderHeading"
                        text: Texts.text("SelectByFolderText")
                        enabled: false
                        focusPolicy: Qt.NoFocus
                        // The items' own colour: a disabled item's band would look like a choice.
                        background: Rectangle { color: selectionMenu.Universal.altMediumLowColor }
                        // Read as a heading, not greyed out as a disabled choice would be.
                        contentItem: Label {
                            text: folderHeading.text
                            font: folderHeading.font
                            color: folderHeading.Universal.foreground
                            opacity: 0.75
                            elide: Text.ElideRight
                            verticalAlignment: Text.AlignVCenter
                        }
                    }
                    // The folders of the results, after the fixed items above: a scrolling
                    // list made only while the menu is open, which makes only the entries in
                    // view, so thousands of folders cost nothing until the menu opens.
                    Loader {
                        id: folderEntries
                        active: selectionMenu.visible
                        // Reached by the arrow keys like the menu's own items.
                        activeFocusOnTab: item !== null && (item as ListView).count > 0
                        sourceComponent: ListView {
                            id: folderList
                            readonly property real entryHeight: 40
                            // Known before the list is made, so its first layout makes every
                            // entry in view at once.
                            height: Math.min(entries.count, 10) * entryHeight
                            clip: true
                            focus: true
                            keyNavigationEnabled: true
                            boundsBehavior: Flickable.StopAtBounds
                            model: root.vm.menuFlyoutItems // qmllint disable unqualified
                            readonly property MenuItemListModel entries: model as MenuItemListModel
                            ScrollBar.vertical: ScrollBar {}
                            Keys.onReturnPressed: entries.select(currentIndex)
                            Keys.onEnterPressed: entries.select(currentIndex)
                            Keys.onSpacePressed: entries.select(currentIndex)
                            delegate: MenuItem {
                                required property int index
                                required property string folderName
                                required property string folderPath
                                objectName: "selectByFolderMenuItem"
                                width: ListView.view.width
                                height: folderList.entryHeight // qmllint disable unqualified
                                text: folderName
                                focusPolicy: Qt.NoFocus
                                highlighted: hovered || (ListView.isCurrentItem && ListView.view.activeFocus)
                                ToolTip.text: folderPath
                                ToolTip.visible: hovered
                                ToolTip.delay: 600
                                // The menu closes when the view model asks, after the checks changed.
                                onTriggered: (ListView.view.model as MenuItemListModel).select(index)
                                Accessible.name: text
                                Accessible.onPressAction: clicked()
                            }
                        }
                    }
                }
            }
            PageBarButton {
                id: clearButton
                objectName: "ClearAppBarButton"
                iconName: "clear"
                text: Texts.text("ClearText")
                enabled: root.vm.clearButtonEnabled
                onClicked: root.vm.clearAll()
            }
            PageBarButton {
                id: saveResultsButton
                objectName: "SaveResultsAppBarButton"
                iconName: "save"
                text: Texts.text("SaveResultsText")
                visible: !root.overflow
                enabled: !root.scanRunning
                onClicked: root.vm.saveResults()
            }
            PageBarButton {
                id: loadResultsButton
                objectName: "LoadResultsAppBarButton"
                iconName: "open"
                text: Texts.text("LoadResultsText")
                visible: !root.overflow
                enabled: !root.scanRunning
                onClicked: { root.currentSortKey = ""; root.vm.loadResults() }
            }
            // The overflow menu of a narrow window: saving and loading results.
            PageBarButton {
                id: moreCommandsButton
                objectName: "MoreCommandsButton"
                text: "\u2026"
                toolTipText: Texts.text("MoreCommandsText")
                font.pixelSize: 18
                visible: root.overflow
                onClicked: moreCommandsMenu.open()
                menuShown: moreCommandsMenu.visible

                Menu {
                    id: moreCommandsMenu
                    objectName: "MoreCommandsMenu"
                    y: moreCommandsButton.height
                    x: moreCommandsButton.width - width
                    MenuItem {
                        objectName: "SaveResultsMenuItem"
                        text: Texts.text("SaveResultsText")
                        icon.source: "qrc:/Velmora/Icons/save.png"
                        enabled: !root.scanRunning
                        onTriggered: root.vm.saveResults()
                        Accessible.name: text
                        Accessible.onPressAction: if (enabled) clicked()
                    }
                    MenuItem {
                        objectName: "LoadResultsMenuItem"
                        text: Texts.text("LoadResultsText")
                        icon.source: "qrc:/Velmora/Icons/open.png"
                        enabled: !root.scanRunning
                        onTriggered: { root.currentSortKey = ""; root.vm.loadResults() }
                        Accessible.name: text
                        Accessible.onPressAction: if (enabled) clicked()
                    }
                }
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
            showViewAndDeepScan: true
            focusWhenEmpty: addFolderButton
        }

        // After a scan: the sets, the summary and the result commands.
        ColumnLayout {
            objectName: "resultsGrid"
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: root.vm.resultListVisible
            spacing: 6

            Label {
                id: duplicateCountText
                objectName: "duplicateCountText"
                text: root.vm.totalDuplicateCount
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                FocusFrame {}
                font.pixelSize: 16
                Layout.fillWidth: true
                elide: Text.ElideRight
            }

            DuplicateResultList {
                id: duplicatesListView
                Layout.fillWidth: true
                Layout.fillHeight: true
                rows: root.vm.fileContentModels
                page: root.page
                onCountChanged: if (root.focusWhenFilled && count > 0) Qt.callLater(root.focusFirstResult) // qmllint disable type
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
                    // Nothing to back up or delete when no duplicate was found.
                    enabled: root.vm.sortButtonEnabled
                    onClicked: root.vm.backup()
                }
                PageBarButton {
                    objectName: "DeleteButton"
                    iconName: "delete"
                    text: Texts.text("DeleteText")
                    enabled: root.vm.sortButtonEnabled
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
