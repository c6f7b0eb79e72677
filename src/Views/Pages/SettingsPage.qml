import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Views

// The settings row's controls, the excluded folders and custom extensions, backup and log.
// A control writes back every change that differs from the stored row (a click, the keys, an
// accessibility action); the stored row's own refresh sets the same value and writes nothing.
Page {
    id: root
    objectName: "SettingsPage"
    title: Texts.text("MenuSettingsText")
    Accessible.name: title
    required property SettingsPageLogic page
    readonly property SettingsPageVMAdapter viewModel: page.dataContext

    // A combo box's change that differs from the stored index is written back; an index outside
    // the list stores nothing and the box shows the stored value again (its binding kept).
    function comboChanged(combo, storedName, write) {
        if (combo.currentIndex === root.viewModel[storedName]) return
        if (combo.currentIndex >= 0 && combo.currentIndex < combo.count) write(combo.currentIndex)
        else combo.currentIndex = Qt.binding(() => root.viewModel[storedName])
    }

    // A row removed by key takes its remove button, and so the focus, with it: the focus goes to
    // the remove button of the row that took its place (or of the new last row), else to the
    // list's add button.
    function focusAfterRemoval(view, index, buttonName, addButton) {
        view.forceLayout()
        if (view.count === 0) {
            addButton.forceActiveFocus(Qt.TabFocusReason)
            return
        }
        const at = Math.min(index, view.count - 1)
        const row = view.itemAtIndex(at)
        if (!row) return
        const parts = row.children
        for (let i = 0; i < parts.length; ++i)
            if (parts[i].objectName === buttonName + at) parts[i].forceActiveFocus(Qt.TabFocusReason)
    }

    // A settings combo box. Press opens its list as a click does, and each entry of the open
    // list answers Press by choosing itself, so switch access can make a choice.
    component SettingComboBox: ComboBox {
        id: combo
        Accessible.onPressAction: popup.open()
        // Also when the warning its choice opened gives the focus back.
        FocusFrame {}
        delegate: Component {
            ItemDelegate {
                required property int index
                required property var modelData
                objectName: "comboEntry" + index
                width: ListView.view ? ListView.view.width : implicitWidth
                text: modelData
                highlighted: combo.highlightedIndex === index // qmllint disable unqualified
                font.weight: combo.currentIndex === index ? Font.DemiBold : Font.Normal // qmllint disable unqualified
                hoverEnabled: combo.hoverEnabled // qmllint disable unqualified
                Accessible.name: text
                Accessible.onPressAction: clicked()
            }
        }
    }

    component SettingRow: RowLayout {
        id: row
        property string label
        property string note
        default property alias control: holder.data
        Layout.fillWidth: true
        spacing: 16
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Label { text: row.label; Layout.fillWidth: true; wrapMode: Text.Wrap }
            Label {
                text: row.note
                visible: text.length > 0
                opacity: 0.7
                font.pixelSize: 12
                Layout.fillWidth: true
                wrapMode: Text.Wrap
            }
        }
        Item {
            id: holder
            implicitWidth: childrenRect.width
            implicitHeight: childrenRect.height
        }
    }

    component SectionTitle: Label {
        font.pixelSize: 16
        font.bold: true
        Layout.topMargin: 16
    }

    KeepFocusInView { flickable: scroller.contentItem as Flickable }

    ScrollView {
        id: scroller
        anchors.fill: parent
        contentWidth: availableWidth

        ColumnLayout {
            width: scroller.availableWidth - 64
            x: 32
            spacing: 10

            Label {
                text: Texts.text("SettingsTitleText")
                font.pixelSize: 28
                Layout.topMargin: 24
            }

            SectionTitle { text: Texts.text("SettingsScanSectionText") }
            SettingRow {
                label: Texts.text("ScanCriterionLabelText")
                SettingComboBox {
                    objectName: "ScanTypeAlgoOptions"
                    width: 280
                    model: root.viewModel.scanTypes
                    currentIndex: root.viewModel.scanTypeIndex
                    onCurrentIndexChanged: root.comboChanged(this, "scanTypeIndex", root.page.scanTypeActivated)
                    Accessible.name: Texts.text("ScanCriterionLabelText")
                }
            }
            SettingRow {
                label: Texts.text("FileSizeFilterLabelText")
                note: Texts.text("FileSizeFilterNoteText")
                SettingComboBox {
                    objectName: "FileExclusionOptions"
                    width: 280
                    model: root.viewModel.fileExclusionFilters
                    currentIndex: root.viewModel.fileExclusionIndex
                    onCurrentIndexChanged: root.comboChanged(this, "fileExclusionIndex", root.page.fileExclusionActivated)
                    Accessible.name: Texts.text("FileSizeFilterLabelText")
                }
            }
            SettingRow {
                label: Texts.text("AutoSelectionLabelText")
                note: Texts.text("AutoSelectionNoteText")
                SettingComboBox {
                    objectName: "DuplicatesAutoSelectionOptions"
                    width: 280
                    model: root.viewModel.duplicateSelectionModes
                    currentIndex: root.viewModel.duplicatesSelectionIndex
                    onCurrentIndexChanged: root.comboChanged(this, "duplicatesSelectionIndex", root.page.duplicatesSelectionActivated)
                    Accessible.name: Texts.text("AutoSelectionLabelText")
                }
            }

            SectionTitle { text: Texts.text("SettingsDeletionSectionText") }
            SettingRow {
                label: Texts.text("DeletionModeLabelText")
                SettingComboBox {
                    objectName: "deletion_mode_comboBox"
                    width: 280
                    model: root.viewModel.deletionModes
                    currentIndex: root.viewModel.deletionModeIndex
                    onCurrentIndexChanged: root.comboChanged(this, "deletionModeIndex", root.page.deletionModeActivated)
                    Accessible.name: Texts.text("DeletionModeLabelText")
                }
            }
            SettingRow {
                label: Texts.text("DeletionPromptLabelText")
                Switch {
                    objectName: "DeletionPromptToggle"
                    checked: root.viewModel.deletionPromptOn
                    onCheckedChanged: if (checked !== root.viewModel.deletionPromptOn) root.page.deletionPromptToggled(checked)
                    Accessible.name: Texts.text("DeletionPromptLabelText")
                }
            }

            SectionTitle { text: Texts.text("SettingsAppearanceSectionText") }
            SettingRow {
                label: Texts.text("ThemeLabelText")
                note: Texts.text("ThemeNoteText")
                SettingComboBox {
                    objectName: "themes_comboBox"
                    width: 280
                    model: root.viewModel.themes
                    currentIndex: root.viewModel.themeIndex
                    onCurrentIndexChanged: root.comboChanged(this, "themeIndex", root.page.themeActivated)
                    Accessible.name: Texts.text("ThemeLabelText")
                }
            }

            SectionTitle { text: Texts.text("SettingsListsSectionText") }
            CollapsibleSection {
                id: excludeFoldersExpander
                objectName: "ExcludeFoldersExpander"
                header: Texts.text("ExcludedFoldersHeaderText")
                description: Texts.text("ExcludedFoldersDescText")
                Layout.fillWidth: true
                // One-way: the view model opens it (after an add); the header toggles it.
                expanded: false
                Component.onCompleted: expanded = root.viewModel.openExcludeFolderExpander
                Connections {
                    target: root.viewModel
                    function onOpenExcludeFolderExpanderChanged() {
                        excludeFoldersExpander.expanded = root.viewModel.openExcludeFolderExpander
                    }
                }

                Button {
                    id: addExcludedFolderButton
                    objectName: "AddExcludedFolderButton"
                    text: Texts.text("AddFolderText")
                    icon.source: "qrc:/Velmora/Icons/add.png"
                    onClicked: root.viewModel.addFolder()
                    Accessible.name: text
                    Accessible.onPressAction: clicked()
                    FocusFrame {}
                }
                ListView {
                    objectName: "ExcludedFolderList"
                    Layout.fillWidth: true
                    Layout.preferredHeight: Math.min(count, 6) * 40
                    clip: true
                    // No reuse: a removed row goes, with its focus and its accessible entry.
                    model: root.viewModel.excludedFolders
                    delegate: RowLayout {
                        id: excludedRow
                        required property int index
                        required property string folderPath
                        width: ListView.view.width
                        height: 40
                        Label {
                            objectName: "excludedFolderPathText"
                            text: excludedRow.folderPath
                            elide: Text.ElideMiddle
                            Layout.fillWidth: true
                        }
                        ToolButton {
                            objectName: "RemoveExcludedFolderButton" + excludedRow.index
                            icon.source: "qrc:/Velmora/Icons/delete.png"
                            ToolTip.text: Texts.text("RemoveText")
                            ToolTip.visible: hovered
                            Accessible.name: Texts.text("RemoveText") + " " + excludedRow.folderPath
                            Accessible.onPressAction: clicked()
                            onClicked: {
                                const hadFocus = activeFocus
                                const at = excludedRow.index
                                const view = excludedRow.ListView.view
                                const folders = view.model as FolderListModel
                                folders.removeFolder(at)
                                if (hadFocus) root.focusAfterRemoval(view, at, "RemoveExcludedFolderButton", addExcludedFolderButton)
                            }
                        }
                    }
                }
            }
            CollapsibleSection {
                id: customExtensionsExpander
                objectName: "CustomExtensionsExpander"
                header: Texts.text("CustomExtensionsHeaderText")
                description: Texts.text("CustomExtensionsDescText")
                Layout.fillWidth: true
                expanded: false
                Component.onCompleted: expanded = root.viewModel.openCustomExtensionExpander
                Connections {
                    target: root.viewModel
                    function onOpenCustomExtensionExpanderChanged() {
                        customExtensionsExpander.expanded = root.viewModel.openCustomExtensionExpander
                    }
                }

                Button {
                    id: addCustomExtensionButton
                    objectName: "AddCustomExtensionButton"
                    text: Texts.text("AddExtensionText")
                    icon.source: "qrc:/Velmora/Icons/add.png"
                    onClicked: root.viewModel.addCustomExtensions()
                    Accessible.name: text
                    Accessible.onPressAction: clicked()
                    FocusFrame {}
                }
                GridView {
                    objectName: "CustomExtensionList"
                    Layout.fillWidth: true
                    Layout.preferredHeight: Math.ceil(count / Math.max(1, Math.floor(width / cellWidth))) * cellHeight
                    cellWidth: 150
                    cellHeight: 40
                    clip: true
                    interactive: false
                    // No reuse: a removed row goes, with its focus and its accessible entry.
                    model: root.viewModel.customExtensions
                    delegate: RowLayout {
                        id: extensionRow
                        required property int index
                        required property string extension
                        width: 140
                        height: 40
                        Label {
                            objectName: "extensionText"
                            text: extensionRow.extension
                            elide: Text.ElideRight
                            Layout.fillWidth: true
                        }
                        ToolButton {
                            objectName: "RemoveExtensionButton" + extensionRow.index
                            icon.source: "qrc:/Velmora/Icons/delete.png"
                            ToolTip.text: Texts.text("RemoveText")
                            ToolTip.visible: hovered
                            Accessible.name: Texts.text("RemoveText") + " " + extensionRow.extension
                            Accessible.onPressAction: clicked()
                            onClicked: {
                                const hadFocus = activeFocus
                                const at = extensionRow.index
                                const view = extensionRow.GridView.view
                                const extensions = view.model as CustomExtensionListModel
                                extensions.removeExtension(at)
                                if (hadFocus) root.focusAfterRemoval(view, at, "RemoveExtensionButton", addCustomExtensionButton)
                            }
                        }
                    }
                }
            }

            SectionTitle { text: Texts.text("SettingsBackupSectionText") }
            Flow {
                Layout.fillWidth: true
                Layout.bottomMargin: 32
                spacing: 12
                Button {
                    objectName: "BackupButton"
                    text: Texts.text("BackupSettingsText")
                    icon.source: "qrc:/Velmora/Icons/backup.png"
                    onClicked: root.viewModel.backup()
                    Accessible.name: text
                    Accessible.onPressAction: clicked()
                    FocusFrame {}
                }
                Button {
                    objectName: "RestoreButton"
                    text: Texts.text("RestoreSettingsText")
                    icon.source: "qrc:/Velmora/Icons/open.png"
                    onClicked: root.viewModel.restore()
                    Accessible.name: text
                    Accessible.onPressAction: clicked()
                    FocusFrame {}
                }
                Button {
                    objectName: "GenerateLogButton"
                    text: Texts.text("CopyLogText")
                    icon.source: "qrc:/Velmora/Icons/save.png"
                    onClicked: root.viewModel.generateLogFile()
                    Accessible.name: text
                    Accessible.onPressAction: clicked()
                    FocusFrame {}
                }
            }
        }
    }
}
