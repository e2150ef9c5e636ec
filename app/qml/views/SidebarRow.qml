import QtQuick
import QtQuick.Layouts
import Orvanta

// One section of the sidebar: its symbol and label, filled with the accent colour while selected
// (in the dark appearance, where the accent is near white, a soft wash of it under the usual
// text instead, so that the selection is not the brightest thing in the window).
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

    readonly property color selectedFill: Theme.dark ? Theme.withAlpha(Theme.ink, 0.16) : Theme.ink
    readonly property color selectedLabel: Theme.dark ? Theme.text : Theme.onTint(Theme.ink)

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
        color: row.selected ? row.selectedFill
             : mouse.pressed ? Theme.withAlpha(Theme.slate, 0.2)
             : mouse.containsMouse ? Theme.withAlpha(Theme.slate, 0.1)
             : "transparent"
    }

    FocusRing {
        target: fill
        targetRadius: Theme.radiusM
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
            color: row.selected ? row.selectedLabel : Theme.ink
        }
        StyledText {
            Layout.fillWidth: true
            text: row.label
            color: row.selected ? row.selectedLabel : Theme.text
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
