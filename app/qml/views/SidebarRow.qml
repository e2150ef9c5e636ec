import QtQuick
import QtQuick.Layouts
import Orvanta

// One section of the sidebar: its symbol and label, filled with the accent colour while selected.
// A click selects it; a click with Ctrl on the selected row clears the selection.
Item {
    id: row

    property string label
    property string symbol
    property bool selected: false
    // The list has keyboard focus: the selected row shows the focus ring.
    property bool listFocused: false

    signal activated()
    signal cleared()

    implicitHeight: 32

    Accessible.role: Accessible.ListItem
    Accessible.name: label
    Accessible.selectable: true
    Accessible.selected: selected
    Accessible.onPressAction: row.activated()

    Rectangle {
        id: fill
        anchors.fill: parent
        radius: Theme.radiusM
        color: row.selected ? Theme.ink
             : mouse.pressed ? Theme.withAlpha(Theme.slate, 0.2)
             : mouse.containsMouse ? Theme.withAlpha(Theme.slate, 0.1)
             : "transparent"
    }

    FocusRing {
        target: fill
        targetRadius: 6
        visible: row.selected && row.listFocused
    }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: Theme.paddingM
        anchors.rightMargin: Theme.paddingM
        spacing: 9

        Symbol {
            Layout.preferredWidth: 20
            name: row.symbol
            size: 18
            color: row.selected ? Theme.onTint(Theme.ink) : Theme.ink
        }
        StyledText {
            Layout.fillWidth: true
            text: row.label
            color: row.selected ? Theme.onTint(Theme.ink) : Theme.text
            elide: Text.ElideRight
            wrapMode: Text.NoWrap
            Accessible.ignored: true
        }
    }

    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        onClicked: mouseEvent => {
            if (row.selected && (mouseEvent.modifiers & Qt.ControlModifier))
                row.cleared()
            else
                row.activated()
        }
    }
}
