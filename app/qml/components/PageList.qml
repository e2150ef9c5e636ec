import QtQuick
import QtQml.Models
import Orvanta

// A list of rows one under the other, as tall as all of them, for a page that scrolls as a whole:
// inside a scroll area (the nearest Flickable around it) it makes delegates only for its rows in
// sight and a little beyond (`reach`), so that a long list costs the window what it shows. It
// never scrolls itself; its display margins narrow what it makes to the part of it that the
// scroll area shows, and the rows made are where they would stand in a column of all of them.
// Outside a scroll area it makes every row. Delegates set their own width (the list's). Rows of
// different heights are placed by the heights of those made so far, as in any ListView.
ListView {
    id: list

    // The scroll area the list is in: the nearest Flickable around it (followed as the list or
    // any item around it moves to another parent).
    readonly property Flickable scroller: {
        for (let p = list.parent; p; p = p.parent) {
            if (p instanceof Flickable)
                return p
        }
        return null
    }

    // Where the scroll area's top is, in the list's own coordinates.
    readonly property real sightOffset: {
        if (!scroller)
            return 0
        let y = 0
        for (let p = list; p && p !== scroller.contentItem; p = p.parent)
            y += p.y
        return scroller.contentY - y
    }
    // The part of the list that the scroll area shows, in the list's own coordinates.
    readonly property real sightTop: scroller ? Math.max(0, Math.min(height, sightOffset)) : 0
    readonly property real sightBottom: scroller
                                        ? Math.max(sightTop, Math.min(height, sightOffset
                                                   + scroller.height))
                                        : height

    implicitHeight: contentHeight
    interactive: false
    boundsBehavior: Flickable.StopAtBounds
    currentIndex: -1
    highlightFollowsCurrentItem: false
    keyNavigationEnabled: false
    // The list's top shows its first row.
    contentY: originY
    // Rows this far beyond the sight are made too, at once, so that the row Tab reaches next is
    // there when focus moves to it. (In place of the cache buffer, whose rows are made later, in
    // the window's idle time, and stay made once the sight has moved on before they were.)
    readonly property real reach: 160
    cacheBuffer: 0
    displayMarginBeginning: reach - sightTop
    displayMarginEnd: sightBottom + reach - height

    // While keyboard focus is in the list, the rows are made as the page scrolls to the focused
    // one, before the next key.
    function followSight() {
        if (activeFocus)
            forceLayout()
    }
    onDisplayMarginBeginningChanged: followSight()
    onDisplayMarginEndChanged: followSight()

    // Delegates join the item tree in the order they are made, but assistive technology and the
    // Tab key take them in the order of the tree: each one made is put among the others in the
    // order of their rows.
    Connections {
        target: list.contentItem
        function onChildrenChanged() {
            const items = list.contentItem.children
            const rowOf = item => item.DelegateModel.itemsIndex
            let ordered = true
            for (let i = 1; i < items.length && ordered; ++i)
                ordered = rowOf(items[i - 1]) < rowOf(items[i])
            if (ordered)
                return
            const byRow = []
            for (let i = 0; i < items.length; ++i)
                byRow.push(items[i])
            byRow.sort((a, b) => rowOf(a) - rowOf(b))
            ItemTree.order(byRow)
        }
    }
}
