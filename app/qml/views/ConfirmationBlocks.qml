pragma ComponentBehavior: Bound

import QtQuick
import Orvanta

// Confirmations as a row of small squares, one per confirmation needed (at least one; a very large
// count is drawn in proportion), the first `have` of them filled with gold. A square that fills
// springs to its full size, unless the desktop asks for reduced motion. Assistive technology reads
// one element: "3 of 20 confirmations". The row wraps when it is wider than its place.
Flow {
    id: blocks

    property real have: 0
    property real need: 0

    readonly property confirmationSquares squares: Texts.confirmationSquares(have, need)

    spacing: Theme.spaceXS

    Accessible.role: Accessible.StaticText
    Accessible.name: Texts.confirmationsLabel(have, need)

    Repeater {
        model: blocks.squares.count

        Rectangle {
            required property int index
            readonly property bool filled: index < blocks.squares.filled

            width: 16
            height: 16
            radius: Theme.radiusXS
            color: filled ? Theme.gold : Theme.cream
            border.width: 1
            border.color: filled ? Theme.gold : Theme.withAlpha(Theme.slate, 0.3)
            scale: filled ? 1 : 0.85
            Accessible.ignored: true

            Behavior on scale {
                enabled: !Theme.reduceMotion
                NumberAnimation { duration: Theme.roll; easing.type: Easing.OutBack; easing.overshoot: 2.2 }
            }
        }
    }
}
