import QtQuick
import QtQuick.Layouts
import QtTest
import Orvanta

// ResultLine: nothing without a result; the message, plain and selectable, after a check mark in
// teal or a warning sign in red.
Item {
    id: root
    width: 400
    height: 300

    TestCase {
        id: testCase
        name: "ResultLine"
        when: windowShown

        Component {
            id: column
            ColumnLayout {
                width: 300
                spacing: 10
                property alias line: line
                StyledText { text: "above" }
                ResultLine { id: line; Layout.fillWidth: true }
                StyledText { objectName: "below"; text: "below" }
            }
        }

        function symbolOf(line) {
            return Array.from(line.children).find(c => c.font && c.font.family === Theme.symbolFamily)
        }
        function messageOf(line) {
            return Array.from(line.children).find(c => c.selectByMouse !== undefined && c.visible)
        }

        function test_states_data() {
            return [
                { tag: "nothing", result: null },
                { tag: "ok", result: { ok: true, message: "Connected to bridge.example.org." },
                  symbol: "checkmark.circle.fill", colour: "tealInk" },
                { tag: "failed", result: { ok: false, message: "Use an https:// address." },
                  symbol: "exclamationmark.triangle.fill", colour: "red" },
                { tag: "server text stays plain",
                  result: { ok: false, message: "<b>bad</b> &amp; <a href='x'>link</a>" },
                  symbol: "exclamationmark.triangle.fill", colour: "red" },
            ]
        }

        function test_states(data) {
            const layout = createTemporaryObject(column, root)
            const line = layout.line
            line.result = data.result
            waitForRendering(layout)
            if (!data.result) {
                verify(!line.visible)
                const below = findChild(layout, "below")
                // Nothing at all: no room is kept for it.
                compare(below.y, layout.children[0].height + layout.spacing)
                return
            }
            verify(line.visible)
            compare(line.Accessible.name, data.result.message)
            const symbol = symbolOf(line)
            compare(symbol.text, Theme.symbol(data.symbol))
            compare(symbol.color, Theme[data.colour])
            const message = messageOf(line)
            compare(message.textFormat, TextEdit.PlainText)
            compare(message.text, data.result.message)
            compare(message.color, Theme[data.colour])
            message.selectAll()
            compare(message.selectedText, data.result.message)
        }

        function test_aLongMessageWrapsAndKeepsItsHeight() {
            const layout = createTemporaryObject(column, root)
            layout.line.result = { ok: false, message: "short" }
            waitForRendering(layout)
            const oneLine = layout.line.height
            layout.line.result = { ok: false, message: "The bridge could not be reached: the connection timed out while waiting for an answer from the server, so nothing was sent." }
            waitForRendering(layout)
            verify(layout.line.height > 2 * oneLine, "wrapped onto several lines")
            compare(layout.line.width, 300)
            const below = findChild(layout, "below")
            verify(below.y >= layout.line.y + layout.line.height)
        }
    }
}
