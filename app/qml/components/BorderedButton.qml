import QtQuick
import Orvanta

// The bordered look: a raised surface with an outline and a label in the text colour (red for a
// destructive button). Secondary actions: Cancel, Later, Import.
ButtonBase {
    id: control

    labelColor: destructive ? Theme.red : Theme.text

    background: Rectangle {
        implicitWidth: control.large ? 96 : 72
        implicitHeight: control.large ? 34 : 28
        radius: control.cornerRadius
        color: control.down ? Theme.controlPressed
             : control.hovered ? Theme.controlHover
             : Theme.controlFill
        border.width: 1
        border.color: control.hovered ? Theme.withAlpha(Theme.slate, 0.6) : Theme.controlBorder

        // A faint lower edge, as a raised control has.
        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.leftMargin: parent.radius
            anchors.rightMargin: parent.radius
            height: 1
            color: Theme.withAlpha(Theme.slate, Theme.dark ? 0.0 : 0.18)
            visible: !control.down
        }

        Behavior on color { ColorAnimation { duration: Theme.quick } }
    }
}
