import QtQuick
import QtQuick.Layouts
import QtTest
import Orvanta

// The styled controls driven by mouse and keyboard: a labelled field, buttons and their disabled
// state, Tab through them with a visible focus, and a sheet's Return and Escape and its motion.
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
                title: "Send on Dogecoin"
                width: 400
                defaultButton: sign
                ColumnLayout {
                    StyledText { Layout.margins: 24; text: "Check every line." }
                    RowLayout {
                        Layout.margins: 24
                        BorderedButton { id: cancel; text: "Cancel" }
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
