import QtQuick
import QtQuick.Controls
import Qt.labs.qmlmodels
import Velmora.Views

// The duplicate result list: numbered header rows and file rows, chosen by the rows'
// "template" role. Fixed row heights and recycled delegates keep tens of thousands of rows
// smooth; thumbnails load asynchronously. The scan page shows it, the scroll benchmark
// measures it.
ListView {
    id: list
    objectName: "duplicatesListView"
    required property FileRowListModel rows
    // The page the file rows report their check-box changes to (it keeps the size total).
    property ScanDuplicatesPageLogic page: null

    clip: true
    reuseItems: true
    cacheBuffer: 400
    boundsBehavior: Flickable.StopAtBounds
    model: rows
    ScrollBar.vertical: ScrollBar {}
    // One Tab stop: Tab lands on the current row, the arrow keys move along the rows (the
    // list follows), Tab again goes through that row's controls.
    activeFocusOnTab: true
    onActiveFocusChanged: {
        if (!activeFocus) {
            if (currentItem) currentItem.focus = true
            return
        }
        // Also when the rows were replaced (a load) since a row last had the focus: the list
        // itself shows no focus.
        Qt.callLater(focusCurrentRow) // qmllint disable type
    }
    function focusCurrentRow() {
        // Only while the list itself holds the focus: a row or a row's control may have it.
        if (Window.activeFocusItem !== list || count === 0) return
        // New rows (a load) may have no current row made yet: setting the index makes it.
        const at = currentIndex >= 0 && currentIndex < count ? currentIndex : Math.min(1, count - 1)
        if (!currentItem || currentIndex !== at) {
            currentIndex = -1
            currentIndex = at
        }
        if (currentItem) currentItem.forceActiveFocus(Qt.TabFocusReason)
    }
    // The view jumps to the current row at once, so the focused row is in view.
    highlightMoveDuration: 0
    highlightResizeDuration: 0
    // Emptied (a Sort, a Clear), the view lets go of its rows' delegates in the next turn,
    // parking them for reuse, instead of at its next layout, which may come only after the
    // first new rows have arrived and made delegates of their own. (The model tells its count
    // before the view hears of the removal, hence the next turn.)
    readonly property bool emptied: rows.count === 0
    onEmptiedChanged: if (emptied) Qt.callLater(list.forceLayout) // qmllint disable type

    delegate: DelegateChooser { // qmllint disable import type
        role: "template"

        DelegateChoice {
            roleValue: "SeparatorTemplate"
            delegate: SetHeaderRow { width: ListView.view.width }
        }

        DelegateChoice {
            roleValue: "DuplicateFileTemplate"
            delegate: DuplicateFileRow {
                width: ListView.view.width
                page: (ListView.view as DuplicateResultList).page
                rows: ListView.view.model as FileRowListModel
            }
        }
    }
}
