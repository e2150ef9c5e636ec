import QtQuick
import Orvanta

// The plain look: the label in `tint` on a light wash of the same colour with a faint outline, so
// that it reads as a button at rest; the wash deepens while hovered and pressed. Small inline
// actions such as Copy.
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
        color: control.down ? Theme.withAlpha(control.labelColor, 0.22)
             : control.hovered ? Theme.withAlpha(control.labelColor, 0.14)
             : Theme.withAlpha(control.labelColor, 0.07)
        border.width: 1
        border.color: Theme.withAlpha(control.labelColor, 0.3)

        Behavior on color { ColorAnimation { duration: Theme.quick } }
    }
}
