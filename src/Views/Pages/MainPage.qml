import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Universal
import QtQuick.Layouts
import Velmora.Views
import Velmora.Views as Views

// The shell: the navigation pane on the left, the chosen page on the right.
Page {
    id: root
    objectName: "MainPage"
    required property MainPageLogic page

    // The menu entries after the first, in their index order; the settings entry (index 99)
    // is pinned below.
    readonly property var menuEntries: [
        { name: "AudioMenuItem", key: "MenuAudioText" },
        { name: "VideosMenuItem", key: "MenuVideosText" },
        { name: "DocumentsMenuItem", key: "MenuDocumentsText" },
        { name: "ArchivesMenuItem", key: "MenuArchivesText" },
        { name: "AllTypesMenuItem", key: "MenuAllTypesText" },
        { name: "CustomTypesMenuItem", key: "MenuCustomTypesText" },
        { name: "LibrariesMenuItem", key: "MenuLibrariesText" },
        { name: "EmptyFoldersMenuItem", key: "MenuEmptyFoldersText" },
        { name: "SupportMenuItem", key: "MenuSupportText" },
        { name: "AboutMenuItem", key: "MenuAboutText" },
        { name: "MoreMenuItem", key: "MenuMoreText" }
    ]

    component NavigationEntry: ItemDelegate {
        id: entry
        required property int entryIndex
        Layout.fillWidth: true
        highlighted: root.page.selectedIndex === entryIndex // qmllint disable unqualified
        onClicked: root.page.selectItem(entryIndex) // qmllint disable unqualified
        // Every entry is a Tab stop; the arrow keys move along the pane, Space or Enter opens.
        focusPolicy: Qt.StrongFocus
        Keys.onUpPressed: root.moveAlongPane(entry, false) // qmllint disable unqualified
        Keys.onDownPressed: root.moveAlongPane(entry, true) // qmllint disable unqualified
        Accessible.name: text
        Accessible.selectable: true
        Accessible.selected: highlighted
        Accessible.onPressAction: clicked()
        leftPadding: 20
        background: Rectangle {
            color: entry.down ? entry.Universal.listMediumColor
                 : entry.highlighted ? Qt.rgba(entry.Universal.accent.r, entry.Universal.accent.g, entry.Universal.accent.b, 0.22)
                 : entry.hovered ? entry.Universal.listLowColor : "transparent"
        }
        // The selected entry carries the accent bar.
        Rectangle {
            width: 3
            height: parent.height - 16
            anchors.left: parent.left
            anchors.leftMargin: 6
            anchors.verticalCenter: parent.verticalCenter
            radius: 1.5
            color: Universal.accent
            visible: entry.highlighted
        }
        FocusFrame {}
    }

    // The next (or previous) entry of the pane after this one; the ends stay where they are.
    function moveAlongPane(entry, forward) {
        let next = entry.nextItemInFocusChain(forward)
        if (next && next.entryIndex !== undefined && next !== entry)
            next.forceActiveFocus(forward ? Qt.TabFocusReason : Qt.BacktabFocusReason)
    }

    component PaneSeparator: Rectangle {
        Layout.fillWidth: true
        Layout.leftMargin: 12
        Layout.rightMargin: 12
        Layout.topMargin: 6
        Layout.bottomMargin: 6
        implicitHeight: 1
        color: Universal.baseLowColor
    }

    KeepFocusInView { flickable: paneScroller.contentItem as Flickable }

    RowLayout {
        anchors.fill: parent
        spacing: 0

        Pane {
            id: navigationView
            objectName: "MasterNavigationView"
            enabled: root.page.navigationEnabled
            Layout.fillHeight: true
            Layout.preferredWidth: 248
            padding: 0
            background: Rectangle { color: navigationView.Universal.chromeLowColor }

            ColumnLayout {
                anchors.fill: parent
                spacing: 0

                Label {
                    text: "Velmora"
                    font.pixelSize: 20
                    font.bold: true
                    Layout.margins: 16
                    Layout.bottomMargin: 8
                }
                ScrollView {
                    id: paneScroller
                    objectName: "navigationScroll"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    contentWidth: availableWidth
                    // In a short window the entries scroll, and the bar stays in sight as the cue.
                    // Decided after the window's layout pass, which would not show a change made
                    // during it.
                    property bool entriesOverflow: false
                    function updateOverflow() { entriesOverflow = contentHeight > availableHeight }
                    onContentHeightChanged: Qt.callLater(updateOverflow) // qmllint disable type
                    onAvailableHeightChanged: Qt.callLater(updateOverflow) // qmllint disable type
                    ScrollBar.vertical.policy: entriesOverflow ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded
                    readonly property Item entriesBar: ScrollBar.vertical
                    ColumnLayout {
                        width: parent.width
                        spacing: 0
                        NavigationEntry {
                            id: firstMenuItem
                            objectName: "firstMenuItem"
                            entryIndex: 0
                            text: Texts.text("MenuImagesText")
                        }
                        Repeater {
                            model: root.menuEntries
                            delegate: ColumnLayout {
                                id: menuEntry
                                required property var modelData
                                required property int index
                                Layout.fillWidth: true
                                spacing: 0
                                // Separators before the empty-folder entry and the information pages.
                                PaneSeparator { visible: menuEntry.index + 1 === 8 || menuEntry.index + 1 === 9 }
                                NavigationEntry {
                                    objectName: menuEntry.modelData.name
                                    entryIndex: menuEntry.index + 1
                                    text: Texts.text(menuEntry.modelData.key)
                                }
                            }
                        }
                    }
                }
                PaneSeparator {}
                NavigationEntry {
                    objectName: "SettingsMenuItem"
                    entryIndex: 99
                    text: Texts.text("MenuSettingsText")
                    Layout.bottomMargin: 8
                }
            }
        }

        Views.Frame {
            id: masterPageContentFrame
            objectName: "MasterPageContentFrame"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Component.onCompleted: root.page.contentFrame = masterPageContentFrame
        }
    }

    TeachingTip {
        id: toggleThemeTeachingTip1
        objectName: "ToggleThemeTeachingTip1"
        target: firstMenuItem
        // Beside the pane, so the entries stay visible.
        x: firstMenuItem.width + 8
        y: 0
        title: Texts.text("GuideTipTitleText")
        subtitle: Texts.text("GuideTipDescText")
        onClosed: root.page.tipClosed()
    }

    Connections {
        target: root.page
        function onTipOpenChanged() {
            if (root.page.tipOpen) toggleThemeTeachingTip1.open()
            else toggleThemeTeachingTip1.close()
        }
    }
}
