import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import QtTest
import Orvanta

// The styled controls driven by mouse and keyboard: a labelled field, buttons and their disabled
// state, Tab through them with a visible focus, the keys that press a button, a group of radio
// buttons at the keyboard, and a sheet's Return and Escape, the focus it hands back and its motion.
Item {
    id: root
    width: 700
    height: 500

    TestCase {
        id: testCase
        name: "Controls"
        when: windowShown

        Component {
            id: formComponent
            ColumnLayout {
                id: form
                property alias field: field
                property alias review: review
                property alias cancel: cancel
                property int reviews: 0
                width: 400
                Field { id: field; Layout.fillWidth: true; label: "To address"; monospaced: true; prompt: "D…" }
                RowLayout {
                    BorderedButton { id: cancel; text: "Cancel" }
                    ProminentButton {
                        id: review
                        text: "Review"
                        enabled: field.text !== ""
                        onClicked: form.reviews += 1
                    }
                }
            }
        }

        Component {
            id: sheetComponent
            Sheet {
                id: sheet
                property alias sign: sign
                property alias cancel: cancel
                property int signed: 0
                property int cancelled: 0
                title: "Send on Dogecoin"
                width: 400
                defaultButton: sign
                ColumnLayout {
                    StyledText { Layout.margins: 24; text: "Check every line." }
                    RowLayout {
                        Layout.margins: 24
                        BorderedButton { id: cancel; text: "Cancel"; onClicked: sheet.cancelled += 1 }
                        ProminentButton { id: sign; text: "Sign"; onClicked: sheet.signed += 1 }
                    }
                }
            }
        }

        function test_fieldAndButtons() {
            const f = createTemporaryObject(formComponent, root)
            const input = f.field.input
            compare(input.Accessible.name, "To address")
            compare(input.font.family, Theme.monoFamily)
            compare(input.placeholderText, "D…")
            compare(f.review.Accessible.name, "Review")

            // Disabled until something is typed: a click does nothing.
            verify(!f.review.enabled)
            mouseClick(f.review)
            compare(f.reviews, 0)

            mouseClick(input)
            verify(input.activeFocus)
            keyClick("D")
            keyClick("H")
            compare(f.field.text, "DH")
            // Return in a field does nothing by itself.
            keyClick(Qt.Key_Return)
            compare(f.reviews, 0)

            mouseClick(f.review)
            compare(f.reviews, 1)

            // Tab moves on in reading order, with a visible focus; Space presses.
            input.forceActiveFocus()
            keyClick(Qt.Key_Tab)
            verify(f.cancel.activeFocus)
            verify(f.cancel.visualFocus)
            keyClick(Qt.Key_Tab)
            verify(f.review.visualFocus)
            keyClick(Qt.Key_Space)
            compare(f.reviews, 2)
        }

        // A group of three options between two buttons, bound to a value as a form binds it.
        Component {
            id: radioComponent
            ColumnLayout {
                id: radios
                property string chosen: "b"
                property alias before: before
                property alias after: after
                property var options: [a, b, c]
                BorderedButton { id: before; text: "Before" }
                T.ButtonGroup { id: group }
                RadioOption {
                    id: a; text: "A"; T.ButtonGroup.group: group
                    checked: radios.chosen === "a"; onToggled: radios.chosen = "a"
                }
                RadioOption {
                    id: b; text: "B"; T.ButtonGroup.group: group
                    checked: radios.chosen === "b"; onToggled: radios.chosen = "b"
                }
                RadioOption {
                    id: c; text: "C"; T.ButtonGroup.group: group
                    checked: radios.chosen === "c"; onToggled: radios.chosen = "c"
                }
                BorderedButton { id: after; text: "After" }
            }
        }

        function test_keysThatPressAFocusedButton_data() {
            return [
                { tag: "Space", key: Qt.Key_Space, presses: 1 },
                { tag: "Return", key: Qt.Key_Return, presses: 1 },
                { tag: "Enter", key: Qt.Key_Enter, presses: 1 },
                { tag: "Ctrl+Return", key: Qt.Key_Return, modifiers: Qt.ControlModifier,
                  presses: 0 },
                { tag: "Escape", key: Qt.Key_Escape, presses: 0 },
            ]
        }

        function test_keysThatPressAFocusedButton(data) {
            const f = createTemporaryObject(formComponent, root)
            f.field.input.forceActiveFocus()
            keyClick("D")
            keyClick(Qt.Key_Tab)
            keyClick(Qt.Key_Tab)
            verify(f.review.visualFocus)
            keyClick(data.key, data.modifiers === undefined ? Qt.NoModifier : data.modifiers)
            compare(f.reviews, data.presses)
        }

        // Return and Enter go to the button that has keyboard focus, and to the default button
        // while none has.
        function test_aFocusedButtonTakesReturnFromTheSheet_data() {
            return [
                { tag: "Return", key: Qt.Key_Return },
                { tag: "Enter", key: Qt.Key_Enter },
            ]
        }

        function test_aFocusedButtonTakesReturnFromTheSheet(data) {
            const sheet = createTemporaryObject(sheetComponent, root)
            sheet.open()
            tryVerify(() => sheet.opened)
            keyClick(Qt.Key_Tab)
            verify(sheet.cancel.activeFocus)
            keyClick(data.key)
            compare(sheet.cancelled, 1)
            compare(sheet.signed, 0)
            keyClick(Qt.Key_Tab)
            verify(sheet.sign.activeFocus)
            keyClick(data.key)
            compare(sheet.cancelled, 1)
            compare(sheet.signed, 1)
        }

        // Closed, a sheet hands keyboard focus back to the control that had it; when that control
        // was greyed meanwhile, to the control before it.
        function test_aClosedSheetHandsFocusBack_data() {
            return [
                { tag: "opener still there", grey: false, back: "review" },
                { tag: "opener greyed", grey: true, back: "cancel" },
            ]
        }

        function test_aClosedSheetHandsFocusBack(data) {
            const f = createTemporaryObject(formComponent, root)
            f.field.input.forceActiveFocus()
            keyClick("D")
            keyClick(Qt.Key_Tab)
            keyClick(Qt.Key_Tab)
            verify(f.review.activeFocus)
            const sheet = createTemporaryObject(sheetComponent, root)
            sheet.open()
            tryVerify(() => sheet.opened)
            verify(!f.review.activeFocus)
            if (data.grey)
                f.field.text = ""
            keyClick(Qt.Key_Escape)
            tryVerify(() => !sheet.visible)
            const back = f[data.back]
            verify(back.activeFocus, data.back + " has focus")
            // As the Escape key closed it: with the ring.
            verify(back.visualFocus)
        }

        function test_radioGroupAtTheKeyboard() {
            const g = createTemporaryObject(radioComponent, root)
            const [a, b, c] = g.options
            g.before.forceActiveFocus()
            // Tab enters the group at its chosen option.
            keyClick(Qt.Key_Tab)
            verify(b.activeFocus)
            verify(b.visualFocus)
            // The arrows choose the next or the previous option, round at both ends.
            const moves = [[Qt.Key_Down, c], [Qt.Key_Down, a], [Qt.Key_Right, b], [Qt.Key_Up, a],
                           [Qt.Key_Left, c], [Qt.Key_Up, b]]
            for (const [key, option] of moves) {
                keyClick(key)
                verify(option.activeFocus, option.text + " has focus")
                verify(option.visualFocus)
                compare(g.chosen, option.text.toLowerCase())
                compare(g.options.filter(o => o.checked), [option])
            }
            // Tab leaves the group; Shift+Tab comes back to the chosen option.
            keyClick(Qt.Key_Down)
            keyClick(Qt.Key_Tab)
            verify(g.after.activeFocus)
            keyClick(Qt.Key_Backtab)
            verify(c.activeFocus)
            keyClick(Qt.Key_Backtab)
            verify(g.before.activeFocus)
            // The value set from outside moves the group's stop with it.
            g.chosen = "a"
            keyClick(Qt.Key_Tab)
            verify(a.activeFocus)
        }

        function test_sheetReturnAndEscape() {
            const sheet = createTemporaryObject(sheetComponent, root)
            sheet.open()
            tryVerify(() => sheet.opened)

            // Return presses the default button while it is enabled.
            keyClick(Qt.Key_Return)
            compare(sheet.signed, 1)
            sheet.sign.enabled = false
            keyClick(Qt.Key_Return)
            keyClick(Qt.Key_Enter)
            compare(sheet.signed, 1)
            verify(sheet.opened)

            // Escape closes it, as a cancel.
            const rejected = signalSpy.createObject(root, { target: sheet, signalName: "rejected" })
            keyClick(Qt.Key_Escape)
            compare(rejected.count, 1)
            tryVerify(() => !sheet.visible)

            // Closed, it answers no key.
            sheet.sign.enabled = true
            keyClick(Qt.Key_Return)
            compare(sheet.signed, 1)
        }

        // A sheet fades and grows in and fades out; while the desktop asks for reduced motion it
        // comes and goes at once. (Read right after open() and close(), before any frame.)
        function test_sheetMotion_data() {
            return [
                { tag: "full motion", motion: "full", instant: false },
                { tag: "reduced motion", motion: "reduce", instant: true },
            ]
        }

        function test_sheetMotion(data) {
            Appearance.forcedMotion = data.motion
            const sheet = createTemporaryObject(sheetComponent, root)
            sheet.open()
            compare(sheet.opened, data.instant, "open at once")
            compare(sheet.opacity === 1 && sheet.scale === 1, data.instant, "whole at once")
            tryVerify(() => sheet.opened)
            compare(sheet.opacity, 1)
            sheet.close()
            compare(sheet.visible, !data.instant, "still fading out")
            tryVerify(() => !sheet.visible)
        }

        function cleanup() {
            Appearance.forcedMotion = ""
        }

        Component {
            id: signalSpy
            SignalSpy {}
        }
    }
}
