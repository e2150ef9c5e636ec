import QtQuick
import Orvanta

// The bordered prominent look: filled with `tint` (Theme.ink unless told otherwise), the label in
// the colour that reads on it. The main action of a form or a sheet.
ButtonBase {
    id: control

    labelColor: Theme.onTint(fill)
    readonly property color fill: destructive ? Theme.red : tint

    background: Rectangle {
        implicitWidth: control.large ? 96 : 72
        implicitHeight: control.large ? 34 : 28
        radius: control.cornerRadius
        color: control.down ? Qt.darker(control.fill, Theme.dark ? 1.25 : 1.35)
             : control.hovered ? Qt.lighter(control.fill, Theme.dark ? 1.08 : 1.25)
             : control.fill
        border.width: 1
        border.color: Qt.darker(color, 1.15)

        Behavior on color { ColorAnimation { duration: Theme.quick } }
    }
}
