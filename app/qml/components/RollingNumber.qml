pragma ComponentBehavior: Bound

import QtQuick
import Orvanta

// A number whose digits roll to their new values when `text` changes, always forwards (counting
// up) like a counter's wheels; with reduced motion they change at once. Other characters
// (grouping, point, sign) stand still. Meant for a fixed-width font, so the figures keep their
// places.
Row {
    id: number

    property string text
    property font font
    property color color: Theme.text
    // True while any digit is still rolling.
    readonly property bool rolling: rollingCount > 0
    property int rollingCount: 0

    baselineOffset: metrics.ascent
    Accessible.role: Accessible.StaticText
    Accessible.name: text

    // What the wheels show now: equal to `text` once they have stopped.
    function shownText() {
        let shown = ""
        for (let i = 0; i < cells.count; ++i)
            shown += cells.itemAt(i).shown
        return shown
    }

    FontMetrics {
        id: metrics
        font: number.font
    }

    Repeater {
        id: cells
        model: number.text.length

        Item {
            id: cell

            required property int index
            readonly property string character: number.text.charAt(index)
            readonly property bool isDigit: character >= "0" && character <= "9"
            readonly property int digit: isDigit ? character.charCodeAt(0) - 48 : 0
            // The wheel's place: 0 to 19, two turns of 0-9, so that it can always roll forwards.
            property real position: digit
            readonly property string shown: isDigit ? String(Math.round(position) % 10) : character

            // (Reading the font makes the width follow a change of size.)
            width: metrics.font, metrics.advanceWidth(character)
            height: metrics.height
            clip: true

            onDigitChanged: {
                const from = position % 10
                roll.stop()
                if (Theme.reduceMotion) {
                    position = digit
                    return
                }
                roll.from = from
                roll.to = digit >= from ? digit : digit + 10
                roll.start()
            }

            Component.onDestruction: {
                if (roll.running)
                    number.rollingCount -= 1
            }

            NumberAnimation {
                id: roll
                target: cell
                property: "position"
                duration: Theme.roll
                easing.type: Easing.OutCubic
                onStarted: number.rollingCount += 1
                onStopped: {
                    number.rollingCount -= 1
                    cell.position = cell.digit
                }
            }

            Text {
                visible: !cell.isDigit
                text: cell.character
                font: number.font
                color: number.color
                textFormat: Text.PlainText
                Accessible.ignored: true
            }

            Column {
                visible: cell.isDigit
                y: -cell.position * metrics.height

                Repeater {
                    model: 20
                    Text {
                        required property int index
                        height: metrics.height
                        text: index % 10
                        font: number.font
                        color: number.color
                        Accessible.ignored: true
                    }
                }
            }
        }
    }
}
