import QtQuick
import QtTest
import Orvanta
import "helpers.js" as H

// The root view's choice and onboarding, through the window: creating a wallet leads to the main
// view with the backup sheet; importing a key leads to it without one; a key the core cannot read
// stays in the field with the core's refusal under it; without a device key, the notice is the
// view's last line and creating shows the vault's refusal. A wallet key whose setup was cut off
// before its address was stored gets a notice that opens it with the device password, while
// creating and importing set it aside; the wallet that the model then shows is refused a second.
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

        function noticeShown() {
            return H.byObjectName(view, "unfinishedNotice") !== null
        }

        // A wallet imported by an earlier model, its address stored.
        function importWithAnotherModel(key) {
            const first = harness.makeModel()
            let done = false
            first.importKey(key).then(function (r) { done = r.ok })
            tryVerify(() => done, 10000)
            harness.endModel(first)
        }

        function typeInto(field, text) {
            mouseClick(field)
            for (const c of text)
                keyClick(c)
        }

        function test_rootChoice_data() {
            return [
                { tag: "no wallet", setUp: function () {}, main: false, notice: false },
                { tag: "an address without the wallet file", main: false, notice: false,
                  setUp: function () { harness.presetSetting("address", harness.addressOf(harness.keyA)) } },
                { tag: "the wallet file without an address", main: false, notice: true,
                  setUp: function () {
                      importWithAnotherModel(harness.keyA)
                      harness.presetSetting("address", undefined)
                  } },
                { tag: "an address and its wallet file", main: true, notice: false,
                  setUp: function () { importWithAnotherModel(harness.keyA) } },
            ]
        }

        function test_rootChoice(data) {
            data.setUp()
            show()
            compare(mainShown(), data.main)
            compare(onboarding(), !data.main)
            compare(noticeShown(), data.notice)
        }

        function test_anUnfinishedWalletOpensWithTheDevicePassword() {
            harness.storeKeyWithoutAddress(harness.keyA)
            show()
            verify(onboarding())
            verify(noticeShown())
            // Above the two actions, saying what creating or importing does to the key.
            const names = H.names(view)
            const notice = "This computer holds a wallet key whose setup didn't finish."
            verify(names.indexOf(notice) >= 0)
            verify(names.indexOf("Open it with your device password. Creating or importing a "
                                 + "wallet instead sets this key aside; its files are kept.") > 0)
            verify(names.indexOf(notice) < names.indexOf("Open this wallet"))
            verify(names.indexOf("Open this wallet") < names.indexOf("Create a new wallet"))

            // The person types the device password once (the scripted prompt stands for them).
            const asked = harness.presenceRequests()
            mouseClick(H.byName(view, "Open this wallet"))
            tryVerify(mainShown, 15000)
            compare(harness.presenceRequests(), asked + 1)
            compare(model.address, harness.addressOf(harness.keyA))
            verify(!model.unfinishedWallet)
            // The key was never shown to anyone that the wallet knows of: its backup is asked for.
            verify(model.backupRequired)
            verify(H.byName(view, "Your wallet key isn't backed up. If this computer is lost or "
                                  + "reset, your DOGE goes with it.") !== null)
            compare(harness.vaultFileNames(), ["enclave-wrap.bin", "vault-v2", "wallet-key.bin"])
        }

        function test_createAndImportSetAnUnfinishedWalletAside_data() {
            return [
                { tag: "create", key: "" },
                { tag: "import of another key", key: "b" },
                { tag: "import of the same key", key: "a" },
            ]
        }

        function test_createAndImportSetAnUnfinishedWalletAside(data) {
            harness.storeKeyWithoutAddress(harness.keyA)
            show()
            verify(noticeShown())
            const key = data.key === "a" ? harness.keyA : harness.keyB
            if (data.key === "") {
                mouseClick(H.byName(view, "Create a new wallet"))
            } else {
                typeInto(H.byObjectName(view, "keyField"), key)
                mouseClick(H.byName(view, "Import"))
            }
            tryVerify(mainShown, 15000)
            verify(model.hasWalletFile)
            if (data.key === "") {
                verify(model.address !== harness.addressOf(harness.keyA))
                verify(model.pendingBackup !== undefined)
            } else {
                compare(model.address, harness.addressOf(key))
            }
            // The unfinished key's three files are kept under set-aside names beside the new vault.
            const names = harness.vaultFileNames()
            compare(names.length, 6)
            compare(names.filter(n => /^(wallet-key|enclave-wrap|vault-v2)\.stale-\d{8}T\d{6}Z\.bin$/.test(n)).length, 3)

            // The wallet the model now shows is refused a second, created or imported.
            const address = model.address
            const calls = [ function () { return model.createWallet() },
                            function () { return model.importKey(harness.keyB) } ]
            for (const call of calls) {
                let message = ""
                call().then(function (r) { message = r.ok ? "done" : r.message })
                tryVerify(() => message !== "", 10000)
                compare(message, "This computer already has a wallet. Remove it first.")
            }
            compare(model.address, address)
            verify(!model.unfinishedWallet)
            compare(harness.vaultFileNames(), names)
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
                "One key for Dogecoin and Orvanta, and the bridge between them. Your key is "
                + "protected by your device password and never leaves this computer.",
                "Create a new wallet",
                "Or import a key you already have, or your backup (WIF or hex)",
                "Import",
            ])
        }
    }
}
