import QtQuick
import Orvanta

// The link look: the label in `tint`, underlined at rest too (so that it reads as something to
// press, not as text), darker while pressed, with the pointing hand.
ButtonBase {
    id: control

    labelColor: down ? Qt.darker(tint, 1.3) : tint
    underline: true
    padding: 1
    leftPadding: 1
    rightPadding: 1
    cornerRadius: 3
    font.weight: Font.Normal

    background: Item {}

    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }
}
