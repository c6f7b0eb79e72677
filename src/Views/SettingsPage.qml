import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Views

// The settings row's controls, the excluded folders and custom extensions, backup and log.
// Each control writes back only on the user's own change (activated, toggled).
Page {
    id: root
    objectName: "SettingsPage"
    required property SettingsPageLogic page
    readonly property SettingsPageVMAdapter viewModel: page.dataContext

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
                ComboBox {
                    objectName: "ScanTypeAlgoOptions"
                    width: 280
                    model: root.viewModel.scanTypes
                    currentIndex: root.viewModel.scanTypeIndex
                    onActivated: (index) => root.page.scanTypeActivated(index)
                    Accessible.name: Texts.text("ScanCriterionLabelText")
                }
            }
            SettingRow {
                label: Texts.text("FileSizeFilterLabelText")
                note: Texts.text("FileSizeFilterNoteText")
                ComboBox {
                    objectName: "FileExclusionOptions"
                    width: 280
                    model: root.viewModel.fileExclusionFilters
                    currentIndex: root.viewModel.fileExclusionIndex
                    onActivated: (index) => root.page.fileExclusionActivated(index)
                    Accessible.name: Texts.text("FileSizeFilterLabelText")
                }
            }
            SettingRow {
                label: Texts.text("AutoSelectionLabelText")
                note: Texts.text("AutoSelectionNoteText")
                ComboBox {
                    objectName: "DuplicatesAutoSelectionOptions"
                    width: 280
                    model: root.viewModel.duplicateSelectionModes
                    currentIndex: root.viewModel.duplicatesSelectionIndex
                    onActivated: (index) => root.page.duplicatesSelectionActivated(index)
                    Accessible.name: Texts.text("AutoSelectionLabelText")
                }
            }

            SectionTitle { text: Texts.text("SettingsDeletionSectionText") }
            SettingRow {
                label: Texts.text("DeletionModeLabelText")
                ComboBox {
                    objectName: "deletion_mode_comboBox"
                    width: 280
                    model: root.viewModel.deletionModes
                    currentIndex: root.viewModel.deletionModeIndex
                    onActivated: (index) => root.page.deletionModeActivated(index)
                    Accessible.name: Texts.text("DeletionModeLabelText")
                }
            }
            SettingRow {
                label: Texts.text("DeletionPromptLabelText")
                Switch {
                    objectName: "DeletionPromptToggle"
                    checked: root.viewModel.deletionPromptOn
                    onToggled: root.page.deletionPromptToggled(checked)
                    Accessible.name: Texts.text("DeletionPromptLabelText")
                }
            }

            SectionTitle { text: Texts.text("SettingsAppearanceSectionText") }
            SettingRow {
                label: Texts.text("ThemeLabelText")
                note: Texts.text("ThemeNoteText")
                ComboBox {
                    objectName: "themes_comboBox"
                    width: 280
                    model: root.viewModel.themes
                    currentIndex: root.viewModel.themeIndex
                    onActivated: (index) => root.page.themeActivated(index)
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
                    objectName: "AddExcludedFolderButton"
                    text: Texts.text("AddFolderText")
                    icon.source: "qrc:/Velmora/Icons/add.png"
                    onClicked: root.viewModel.addFolder()
                    Accessible.onPressAction: clicked()
                }
                ListView {
                    objectName: "ExcludedFolderList"
                    Layout.fillWidth: true
                    Layout.preferredHeight: Math.min(count, 6) * 40
                    clip: true
                    reuseItems: true
                    model: root.viewModel.excludedFolders
                    delegate: RowLayout {
                        required property int index
                        required property string folderPath
                        width: ListView.view.width
                        height: 40
                        Label {
                            objectName: "excludedFolderPathText"
                            text: folderPath
                            elide: Text.ElideMiddle
                            Layout.fillWidth: true
                        }
                        ToolButton {
                            objectName: "RemoveExcludedFolderButton" + index
                            icon.source: "qrc:/Velmora/Icons/delete.png"
                            ToolTip.text: Texts.text("RemoveText")
                            ToolTip.visible: hovered
                            Accessible.name: Texts.text("RemoveText")
                            Accessible.onPressAction: clicked()
                            onClicked: root.viewModel.excludedFolders.removeFolder(index)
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
                    objectName: "AddCustomExtensionButton"
                    text: Texts.text("AddExtensionText")
                    icon.source: "qrc:/Velmora/Icons/add.png"
                    onClicked: root.viewModel.addCustomExtensions()
                    Accessible.onPressAction: clicked()
                }
                GridView {
                    objectName: "CustomExtensionList"
                    Layout.fillWidth: true
                    Layout.preferredHeight: Math.ceil(count / Math.max(1, Math.floor(width / cellWidth))) * cellHeight
                    cellWidth: 150
                    cellHeight: 40
                    clip: true
                    interactive: false
                    reuseItems: true
                    model: root.viewModel.customExtensions
                    delegate: RowLayout {
                        required property int index
                        required property string extension
                        width: 140
                        height: 40
                        Label {
                            objectName: "extensionText"
                            text: extension
                            elide: Text.ElideRight
                            Layout.fillWidth: true
                        }
                        ToolButton {
                            objectName: "RemoveExtensionButton" + index
                            icon.source: "qrc:/Velmora/Icons/delete.png"
                            ToolTip.text: Texts.text("RemoveText")
                            ToolTip.visible: hovered
                            Accessible.name: Texts.text("RemoveText")
                            Accessible.onPressAction: clicked()
                            onClicked: root.viewModel.customExtensions.removeExtension(index)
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
                    Accessible.onPressAction: clicked()
                }
                Button {
                    objectName: "RestoreButton"
                    text: Texts.text("RestoreSettingsText")
                    icon.source: "qrc:/Velmora/Icons/open.png"
                    onClicked: root.viewModel.restore()
                    Accessible.onPressAction: clicked()
                }
                Button {
                    objectName: "GenerateLogButton"
                    text: Texts.text("CopyLogText")
                    icon.source: "qrc:/Velmora/Icons/save.png"
                    onClicked: root.viewModel.generateLogFile()
                    Accessible.onPressAction: clicked()
                }
            }
        }
    }
}
