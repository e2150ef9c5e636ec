import QtQuick
import QtQuick.Layouts
import Orvanta

// One row of a ListFrame: its items side by side (`spacing` apart), then the rule under them. As
// large as the list is wide.
ColumnLayout {
    id: row

    default property alias content: line.data
    property alias rowSpacing: line.spacing

    width: ListView.view ? ListView.view.width : implicitWidth
    Layout.fillWidth: true
    spacing: Theme.spaceM

    RowLayout {
        id: line
        Layout.fillWidth: true
        spacing: Theme.spaceL
    }
    Divider {
        Layout.fillWidth: true
    }
}
