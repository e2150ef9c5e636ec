import QtQuick
import Orvanta

// The bordered prominent look: filled with `tint` (Theme.ink unless told otherwise), the label in
// the colour that reads on it. The main action of a form or a sheet. Disabled, the fill pales
// toward the window and the label takes the text colour, softened but still at least 3:1 against
// the fill (fading the whole button would leave a dark label on a dim fill in the dark appearance).
ButtonBase {
    id: control

    readonly property color restingFill: destructive ? Theme.red : tint
    readonly property color fill: enabled ? restingFill
                                          : Qt.tint(Theme.window, Theme.withAlpha(restingFill, 0.3))

    labelColor: enabled ? Theme.onTint(fill) : Qt.tint(fill, Theme.withAlpha(Theme.text, 0.7))
    disabledOpacity: 1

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
