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
            // The figure the wheel has passed last, and how far the next one has come into view.
            readonly property int turn: Math.floor(position)
            readonly property real offset: position - turn
            readonly property bool between: isDigit && offset > 0

            // (The font's size is read so that the width follows a change of size: a font read
            // and not used would be compiled away, and the width would keep its first value.)
            width: metrics.font.pixelSize + metrics.font.pointSize > 0
                   ? metrics.advanceWidth(character) : 0
            height: metrics.height
            clip: true

            // Made with its figure in place; from then on the wheel moves only by rolling (the
            // figure's binding may be evaluated before the wheel's while the cell is made).
            property bool made: false
            Component.onCompleted: {
                position = digit
                made = true
            }

            onDigitChanged: {
                if (!made)
                    return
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

            // The wheel as it stands: the figure in the window, and while it rolls the next one
            // coming up under it. (Two texts, not a wheel of twenty: an amount has a dozen
            // figures, all made again whenever its length changes.)
            Text {
                y: cell.isDigit ? -cell.offset * metrics.height : 0
                height: metrics.height
                text: cell.isDigit ? String(cell.turn % 10) : cell.character
                font: number.font
                color: number.color
                textFormat: Text.PlainText
                Accessible.ignored: true
            }
            Text {
                visible: cell.between
                y: (1 - cell.offset) * metrics.height
                height: metrics.height
                text: cell.between ? String((cell.turn + 1) % 10) : ""
                font: number.font
                color: number.color
                textFormat: Text.PlainText
                Accessible.ignored: true
            }
        }
    }
}
