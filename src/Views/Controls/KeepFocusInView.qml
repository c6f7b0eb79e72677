import QtQuick

// Scrolls a flickable (a ScrollView's content) so that the item with keyboard focus inside it
// stays in view while Tab or the arrow keys move through it.
Item {
    id: root
    property Flickable flickable

    function show(item) {
        if (!item || !root.flickable) return
        const content = root.flickable.contentItem
        let inside = false
        for (let p = item.parent; p; p = p.parent)
            if (p === content) { inside = true; break }
        if (!inside) return
        const top = item.mapToItem(content, 0, 0).y
        const margin = 8
        if (top - margin < root.flickable.contentY)
            root.flickable.contentY = Math.max(0, top - margin)
        else if (top + item.height + margin > root.flickable.contentY + root.flickable.height)
            root.flickable.contentY = Math.min(Math.max(0, root.flickable.contentHeight - root.flickable.height),
                                               top + item.height + margin - root.flickable.height)
    }

    Connections {
        target: root.Window.window
        function onActiveFocusItemChanged() { root.show(root.Window.activeFocusItem) }
    }
}
