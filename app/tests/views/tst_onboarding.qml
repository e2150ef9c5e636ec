import QtQuick
import QtTest
import Orvanta
import "helpers.js" as H

// The root view's choice and onboarding, through the window: creating a wallet leads to the main
// view with the backup sheet; importing a key leads to it without one; a key the core cannot read
// stays in the field with the core's refusal under it; without a device key, the notice is the
// view's last line and creating shows the vault's refusal.
Item {
    id: root
    width: 1040
    height: 760

    Component {
        id: rootView
        RootView {
            anchors.fill: parent
        }
    }

    TestCase {
        name: "Onboarding"
        when: windowShown

        property QtObject model: null
        property Item view: null

        function init() {
            harness.reset()
        }

        function show() {
            model = harness.makeModel()
            view = createTemporaryObject(rootView, root, { model: model })
            verify(view)
            return view
        }

        function onboarding() {
            return H.byObjectName(view, "keyField") !== null
        }

        function mainShown() {
            return H.byObjectName(view, "sidebar") !== null
        }

        function typeInto(field, text) {
            mouseClick(field)
            for (const c of text)
                keyClick(c)
        }

        function test_rootChoice_data() {
            return [
                { tag: "no wallet", setUp: function () {}, main: false },
                { tag: "an address without the wallet file", main: false,
                  setUp: function () { harness.presetSetting("address", harness.addressOf(harness.keyA)) } },
                { tag: "the wallet file without an address", main: false,
                  setUp: function () {
                      const first = harness.makeModel()
                      let done = false
                      first.importKey(harness.keyA).then(function (r) { done = r.ok })
                      tryVerify(() => done, 10000)
                      harness.endModel(first)
                      harness.presetSetting("address", undefined)
                  } },
                { tag: "an address and its wallet file", main: true,
                  setUp: function () {
                      const first = harness.makeModel()
                      let done = false
                      first.importKey(harness.keyA).then(function (r) { done = r.ok })
                      tryVerify(() => done, 10000)
                      harness.endModel(first)
                  } },
            ]
        }

        function test_rootChoice(data) {
            data.setUp()
            show()
            compare(mainShown(), data.main)
            compare(onboarding(), !data.main)
        }

        function test_createLeadsToTheMainViewAndTheBackupSheet() {
            show()
            verify(onboarding())
            // The notice is only for a computer that cannot keep a device key.
            compare(H.byObjectName(view, "noDeviceKeyNotice"), null)
            mouseClick(H.byName(view, "Create a new wallet"))
            tryVerify(mainShown, 15000)
            verify(model.address !== undefined)
            verify(model.pendingBackup !== undefined)
            const slot = findChild(view, "backupSlot")
            verify(slot.current !== null)
            verify(slot.current.opened || slot.current.visible)
            compare(slot.current.prompt.id, model.pendingBackup.id)
            // The main view starts at the wallet.
            compare(H.byObjectName(view, "title").text, "Wallet")
        }

        function test_importLeadsToTheMainViewWithoutABackupSheet() {
            show()
            const field = H.byObjectName(view, "keyField")
            const importButton = H.byName(view, "Import")
            verify(!importButton.enabled)
            typeInto(field, "K")
            verify(importButton.enabled)
            keyClick(Qt.Key_Backspace)
            verify(!importButton.enabled)

            typeInto(field, harness.keyA)
            // Return in the key field imports nothing: the wallet is the key typed over it
            // afterwards. An import that Return began would have kept the button from beginning
            // another, and made the first key the wallet.
            keyClick(Qt.Key_Return)
            verify(onboarding())
            compare(model.address, undefined)
            keyClick(Qt.Key_A, Qt.ControlModifier)
            for (const c of harness.keyB)
                keyClick(c)

            mouseClick(importButton)
            tryVerify(mainShown, 15000)
            compare(model.address, harness.addressOf(harness.keyB))
            compare(model.pendingBackup, undefined)
            verify(!model.backupRequired)
            compare(findChild(view, "backupSlot").current, null)
        }

        function test_aKeyTheCoreCannotReadStaysInTheField() {
            show()
            const field = H.byObjectName(view, "keyField")
            typeInto(field, "not a key")
            mouseClick(H.byName(view, "Import"))
            const result = findChild(view, "result")
            tryVerify(() => result.visible, 10000)
            verify(!result.ok)
            verify(result.text.length > 0)
            compare(field.text, "not a key")
            verify(onboarding())
            // The line is the refusal's own text, as the model gives it.
            let expected = ""
            model.importKey("not a key").then(function (r) { expected = r.message })
            tryVerify(() => expected !== "")
            compare(result.text, expected)
            compare(H.byName(view, expected), result)

            // A later failure replaces the message.
            field.text = ""
            typeInto(field, "0".repeat(64))
            mouseClick(H.byName(view, "Import"))
            tryVerify(() => result.text !== expected, 10000)
            verify(onboarding())
        }

        function test_withoutADeviceKeyTheNoticeIsTheLastLine() {
            harness.setSecureElementAvailable(false)
            show()
            const notice = H.byObjectName(view, "noDeviceKeyNotice")
            verify(notice)
            compare(notice.text,
                    "This computer can't keep a device key, so the wallet can't protect a key here.")
            const lines = H.texts(view)
            compare(lines[lines.length - 1], notice.text)

            mouseClick(H.byName(view, "Create a new wallet"))
            const result = findChild(view, "result")
            tryVerify(() => result.visible, 10000)
            compare(result.text,
                    "This computer can't keep a device key, which the wallet needs to protect your key.")
            verify(onboarding())
        }

        function test_namesInReadingOrder() {
            show()
            compare(H.names(view), [
                "Orvanta Wallet",
                "Orvanta Wallet",
                "One key for Dogecoin and Orvanta, and the bridge between them. Your key is "
                + "protected by your device password and never leaves this computer.",
                "Create a new wallet",
                "Or import a key you already have, or your backup (WIF or hex)",
                "Import",
            ])
        }
    }
}
