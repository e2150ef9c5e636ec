import QtQuick
import QtTest
import Orvanta

// CopyButton on the real clipboard, with another program (otherProgram) writing to it too:
// "Copied" for two seconds after each press, and a copied secret cleared after its minute only
// when nothing else was copied since. The minute is ended with Clipboard.settlePending(), the
// two seconds by triggering the button's waiting reset.
Item {
    id: root
    width: 300
    height: 200

    TestCase {
        id: testCase
        name: "CopyButton"
        when: windowShown

        Component {
            id: buttonComponent
            CopyButton {}
        }

        function init() {
            Clipboard.settlePending()
            otherProgram.write("before")
        }

        function label(button) {
            return findChild(button, "copyButton").Accessible.name
        }

        function test_pressShowsCopiedForTwoSeconds() {
            const button = createTemporaryObject(buttonComponent, root, { text: "DAddress" })
            compare(label(button), "Copy")
            mouseClick(button)
            compare(otherProgram.text(), "DAddress")
            compare(label(button), "Copied")
            compare(button.pendingResets.length, 1)
            compare(button.pendingResets[0].interval, 2000)
            verify(button.pendingResets[0].running)

            // Each press has its own reset: the first one's end turns the label back already.
            mouseClick(button)
            compare(button.pendingResets.length, 2)
            button.pendingResets[0].triggered()
            compare(label(button), "Copy")
            button.pendingResets[0].triggered()
            compare(label(button), "Copy")
            compare(button.pendingResets.length, 0)
        }

        function test_clearing_data() {
            return [
                { tag: "a secret left alone is cleared", secret: true, expected: "" },
                { tag: "a secret replaced by another program stays replaced", secret: true,
                  other: "from a text editor", expected: "from a text editor" },
                { tag: "another program copying the same text still counts", secret: true,
                  other: "QSecretKey", expected: "QSecretKey" },
                { tag: "a secret replaced by our own copy", secret: true, own: "DAddress",
                  expected: "DAddress" },
                { tag: "a secret is cleared after its button has gone", secret: true,
                  destroy: true, expected: "" },
                { tag: "a plain copy is never cleared", secret: false, expected: "QSecretKey" },
            ]
        }

        function test_clearing(data) {
            const button = createTemporaryObject(buttonComponent, root,
                                                 { text: "QSecretKey", secret: data.secret })
            mouseClick(button)
            compare(otherProgram.text(), "QSecretKey")
            compare(otherProgram.entry("x-kde-passwordManagerHint"), data.secret ? "secret" : "")
            compare(Clipboard.pendingClearings(), data.secret ? 1 : 0)

            if (data.other)
                otherProgram.write(data.other)
            if (data.own)
                Clipboard.copy(data.own, false)
            if (data.destroy) {
                button.destroy()
                wait(0)
            }
            // The minute is over.
            Clipboard.settlePending()
            compare(otherProgram.text(), data.expected)
            compare(Clipboard.pendingClearings(), 0)
        }
    }
}
