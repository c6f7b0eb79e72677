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
    Accessible.role: Accessible.PageTab
    Accessible.name: Texts.text("MenuEmptyFoldersText")

    // When results arrive, the keyboard focus goes to the first folder (or the count line).
    function focusFirstResult() {
        if (!root.vm.resultListVisible) return
        if (emptyFoldersListView.count > 0) {
            emptyFoldersListView.currentIndex = emptyFoldersListView.count > 1 ? 1 : 0
            emptyFoldersListView.positionViewAtBeginning()
            emptyFoldersListView.forceActiveFocus(Qt.TabFocusReason)
        } else {
            emptyFolderCountText.forceActiveFocus(Qt.TabFocusReason)
        }
    }
    Connections {
        target: root.vm
        function onFolderListVisibilityChanged() { Qt.callLater(root.focusFirstResult) } // qmllint disable type
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 12
        spacing: 8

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
                    // As wide as the longer label: the style's width would cut it.
                    width: Math.max(implicitWidth, sortByNameItem.implicitWidth + leftPadding + rightPadding,
                                    sortByPathItem.implicitWidth + leftPadding + rightPadding)
                    MenuItem {
                        id: sortByNameItem
                        objectName: "sortByName"
                        text: Texts.text("SortByNameText")
                        onTriggered: root.vm.sortByName()
                        Accessible.name: text
                        Accessible.onPressAction: clicked()
                    }
                    MenuItem {
                        id: sortByPathItem
                        objectName: "sortByPath"
                        text: Texts.text("SortByPathText")
                        onTriggered: root.vm.sortByPath()
                        Accessible.name: text
                        Accessible.onPressAction: clicked()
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
            focusWhenEmpty: addFolderButton
        }

        // After a scan: the empty folders found, their count and the delete button.
        ColumnLayout {
            objectName: "resultsGrid"
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: root.vm.resultListVisible
            spacing: 6

            Label {
                id: emptyFolderCountText
                objectName: "emptyFolderCountText"
                text: root.vm.totalEmptyFoldersCount
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                FocusFrame {}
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
                // One Tab stop: Tab lands on the current row, the arrow keys move along the
                // rows (the list follows), Tab again goes through that row's controls.
                activeFocusOnTab: true
                onActiveFocusChanged: if (!activeFocus && currentItem) currentItem.focus = true
                // The view jumps to the current row at once, so the focused row is in view.
                highlightMoveDuration: 0
                highlightResizeDuration: 0

                delegate: DelegateChooser { // qmllint disable import type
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
                            // The list's Tab stop is its current row: Space toggles its check
                            // box, Tab goes on through its controls, then leaves the list; a
                            // control of the row taking the focus makes it current.
                            Keys.onSpacePressed: checkBox.toggle()
                            // Only the row's own Tab: a Tab its last control passes up leaves the list.
                            Keys.onTabPressed: (event) => {
                                if (folderRow.Window.activeFocusItem === folderRow) checkBox.forceActiveFocus(Qt.TabFocusReason)
                                else event.accepted = false
                            }
                            onActiveFocusChanged: if (activeFocus) takeCurrent()
                            function takeCurrent() {
                                if (ListView.view && ListView.view.currentIndex !== index) ListView.view.currentIndex = index
                            }
                            // Parked for reuse (scrolled away or left the list): hidden, out of
                            // the accessible tree and the focus.
                            ListView.onPooled: visible = false
                            ListView.onReused: visible = true
                            FocusFrame {}

                            // The controls are the row's own children in its padding, not its
                            // contentItem: the Tab chain names them by id, and ids inside the
                            // deferred contentItem would cancel its deferral.
                            contentItem: null
                            RowLayout {
                                x: folderRow.leftPadding
                                y: folderRow.topPadding
                                width: folderRow.availableWidth
                                height: folderRow.availableHeight
                                spacing: 12
                                CheckBox {
                                    id: checkBox
                                    objectName: "folderCheckBox"
                                    checked: folderRow.isChecked
                                    // Any change that differs from the row's state is the user's
                                    // (click, Space, an accessibility action); the row reports its
                                    // new state at once. Never undetermined: true or false.
                                    onCheckedChanged: if (checked !== folderRow.isChecked) folderRow.model.isChecked = checked
                                    activeFocusOnTab: false
                                    KeyNavigation.tab: viewEmptyFolderButton
                                    // Not KeyNavigation: that would give the row a Tab to this box for good.
                                    Keys.onBacktabPressed: folderRow.forceActiveFocus(Qt.BacktabFocusReason)
                                    onActiveFocusChanged: if (activeFocus) folderRow.takeCurrent()
                                    Accessible.name: Texts.text("SelectFolderCheckText") + " " + folderRow.name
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
                                    id: viewEmptyFolderButton
                                    objectName: "viewEmptyFolderButton"
                                    activeFocusOnTab: false
                                    onActiveFocusChanged: if (activeFocus) folderRow.takeCurrent()
                                    Accessible.name: text + " " + folderRow.name
                                    iconOnly: true
                                    iconName: "open"
                                    text: Texts.text("OpenEmptyFolderText")
                                    onClicked: (folderRow.ListView.view.model as EmptyFolderRowListModel).viewFolder(folderRow.index)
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
