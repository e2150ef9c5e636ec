import QtQuick
import Orvanta

// The plain look: the label alone in `tint`, with a light wash under it while hovered or pressed.
// Small inline actions such as Copy.
ButtonBase {
    id: control

    labelColor: destructive ? Theme.red : tint
    topPadding: Theme.controlPaddingV
    bottomPadding: Theme.controlPaddingV
    leftPadding: Theme.controlPaddingH
    rightPadding: Theme.controlPaddingH
    cornerRadius: 5

    background: Rectangle {
        radius: control.cornerRadius
        color: control.down ? Theme.withAlpha(control.labelColor, 0.16)
             : control.hovered ? Theme.withAlpha(control.labelColor, 0.08)
             : "transparent"

        Behavior on color { ColorAnimation { duration: Theme.quick } }
    }
}
