import QtQuick
import QtQuick.Layouts
import Orvanta

// A list of a view: its rows one under the other (`model` and `delegate`, as a ListView takes
// them; each row a ListRow), or the `empty` line in secondary text while there are none. Only the
// rows in sight in the page's scroll area have delegates (PageList). Assistive technology meets
// the rows as a list named `name` (the heading above it).
ColumnLayout {
    id: frame

    property alias model: rows.model
    property alias delegate: rows.delegate
    readonly property alias count: rows.count
    // What the list says while it is empty.
    property string empty
    // The list's name: the heading it is under.
    property string name

    spacing: Theme.spaceM

    StyledText {
        objectName: "emptyText"
        Layout.fillWidth: true
        visible: rows.count === 0
        text: frame.empty
        color: Theme.slate
    }

    PageList {
        id: rows
        objectName: "rows"
        Layout.fillWidth: true
        visible: count > 0
        spacing: frame.spacing

        Accessible.role: Accessible.List
        Accessible.name: frame.name
    }
}
