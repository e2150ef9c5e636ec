import QtQuick
import Orvanta
import "WalletFill.js" as Fill

// The main view on one section, or with one of its sheets or bars, filled through the fake
// bridge. `variant` picks what is shown:
//   moveIn, moveInSyncing, withdraw, receive, settings       the sections of a full wallet
//   reviewSend, reviewMove, reviewWithdraw                    the review sheet of each payment
//   reviewSent, reviewFailed                                  after signing, sent or refused
//   reviewPassword                                            the password prompt over the review
//   backupSheet, backupRequired                               a new wallet's key, shown or not yet
//   vaultProblem, restoreSheet, vaultRemove, settingsRemove   a key that no longer unlocks
Item {
    id: page

    property string variant: "moveIn"
    property QtObject model: null
    property bool ready: false
    // Set once the steps after the model's start have run.
    property bool staged: false

    readonly property var sectionOf: ({
        moveIn: "moveIn", moveInSyncing: "moveIn", withdraw: "withdraw", receive: "receive",
        settings: "settings", backupRequired: "receive", settingsRemove: "settings",
        backupSheet: "receive"
    })

    // The first item under `item` (itself included) whose objectName is `name`.
    function find(item, name) {
        if (!item)
            return null
        if (item.objectName === name)
            return item
        for (let i = 0; i < item.children.length; ++i) {
            const found = find(item.children[i], name)
            if (found)
                return found
        }
        return null
    }

    function sheetOf(slotName) {
        const slot = find(mainLoader.item, slotName)
        return slot ? slot.current : null
    }

    function settled() {
        if (!staged || !model || model.address === undefined || model.vm === undefined)
            return false
        switch (variant) {
        case "reviewSend": case "reviewMove": case "reviewWithdraw":
            return model.review !== undefined && sheetOf("reviewSlot") !== null
        case "reviewSent": {
            const sheet = sheetOf("reviewSlot")
            return sheet !== null && sheet.sent
        }
        case "reviewFailed": {
            const sheet = sheetOf("reviewSlot")
            return sheet !== null && sheet.error !== ""
        }
        case "reviewPassword": return sheetOf("reviewSlot") !== null && askingPrompt.active
        case "backupSheet": return sheetOf("backupSlot") !== null
        case "vaultProblem": case "restoreSheet": case "vaultRemove":
            return model.vaultProblem !== undefined
        default: return model.status !== undefined
        }
    }

    // The steps begin once the model holds the bridge's data.
    property bool began: false

    Timer {
        interval: 50
        repeat: true
        running: !page.ready
        onTriggered: {
            const m = page.model
            if (!page.began && m && m.vm !== undefined && m.doge !== undefined
                    && m.status !== undefined && m.info !== undefined) {
                page.began = true
                page.stage()
            }
            page.ready = page.settled()
        }
    }

    // A wallet made here, whose key is not backed up yet; its key shown or put away.
    function newWallet(showKey) {
        const made = harness.makeModel()
        made.createWallet().then(function () {
            Fill.serve(harness, harness.keyB, { empty: true })
            for (const network of ["orvanta", "dogecoin"])
                harness.setView(network, made.address, { address: made.address, confirmed: "0",
                                                         pending: "0", utxos: [], history: [] })
            if (!showKey)
                made.pendingBackup = null
            page.model = made
            made.requestRefresh()
        })
    }

    function stage() {
        const m = page.model
        const done = function (outcome) {
            if (outcome && !outcome.ok)
                console.warn(variant + ": " + outcome.message)
            page.staged = true
        }
        switch (variant) {
        case "reviewSend":
            m.prepareSend(harness.otherAddress, "420", Kinds.Network.Dogecoin).then(done)
            break
        case "reviewPassword":
            m.prepareSend(harness.otherAddress, "420", Kinds.Network.Dogecoin).then(function (outcome) {
                askWhenShown.start()
                done(outcome)
            })
            break
        case "reviewMove":
            m.prepareMoveIn("500").then(done)
            break
        case "reviewWithdraw": case "reviewSent":
            m.prepareWithdraw(harness.otherAddress, "250").then(function (outcome) {
                if (variant === "reviewSent")
                    signWhenShown.start()
                done(outcome)
            })
            break
        case "reviewFailed":
            harness.override("POST", "api/doge/tx", 400,
                             { error: "The transaction spends an output that is already spent." })
            m.prepareSend(harness.otherAddress, "420", Kinds.Network.Dogecoin).then(function (outcome) {
                signWhenShown.start()
                done(outcome)
            })
            break
        case "vaultProblem": case "restoreSheet": case "vaultRemove":
            // The device key is gone: the next unlock finds that the wallet key no longer opens.
            harness.setSecureElementAvailable(false)
            m.revealKey().then(function (outcome) {
                const banner = find(mainLoader.item, "vaultBanner")
                if (variant === "restoreSheet")
                    banner.restoring = true
                if (variant === "vaultRemove")
                    banner.confirmRemove = true
                page.staged = true
            })
            break
        case "settingsRemove":
            find(mainLoader.item, "settingsView").confirmRemove = true
            done()
            break
        default:
            done()
        }
    }

    // Presses "Sign" once the review sheet is up.
    Timer {
        id: signWhenShown
        interval: 50
        repeat: true
        onTriggered: {
            const sheet = page.sheetOf("reviewSlot")
            if (sheet !== null) {
                stop()
                sheet.sign()
            }
        }
    }

    // Asks for the device password once the review sheet is up, as its "Sign" does (a stand-in
    // prompt, as in the password dialog's own pictures).
    Timer {
        id: askWhenShown
        interval: 50
        repeat: true
        onTriggered: {
            if (page.sheetOf("reviewSlot") !== null) {
                stop()
                askingPrompt.active = true
            }
        }
    }
    QtObject {
        id: askingPrompt
        property bool active: false
        readonly property bool choosing: false
        readonly property bool passwordRejected: false
        readonly property int minimumLength: 8
        readonly property string reason: "send 420 DOGE on Dogecoin"
        function submitField(field) {}
        function clearField(field) { field.clear() }
        function sameText(field, other) { return true }
        function longEnough(field) { return field.length >= minimumLength }
        function cancel() { active = false }
        function recover() {}
    }
    Loader {
        active: page.variant === "reviewPassword"
        sourceComponent: PresenceDialog {
            prompt: askingPrompt
        }
    }

    Component.onCompleted: {
        if (variant === "backupSheet" || variant === "backupRequired") {
            newWallet(variant === "backupSheet")
            return
        }
        const address = Fill.serve(harness, harness.keyA, {})
        harness.serveDepositAddress(address)
        harness.fund(address, "dogecoin", "100000000000", 0x51)
        harness.fund(address, "orvanta", "50000000000", 0x52)
        if (variant === "moveInSyncing") {
            const status = harness.status()
            status.dogecoinSync = { headers: 5200000, progress: 0.4567, syncing: true }
            harness.setStatus(status)
        }
        const first = harness.makeModel()
        first.importKey(harness.keyA).then(function () {
            harness.endModel(first)
            const m = harness.makeModel()
            Fill.payments(harness, m)
            if (variant === "withdraw") {
                // A withdrawal whose payout is on Dogecoin already: both of its transactions.
                harness.setWithdrawals(m, [
                    { txid: Fill.txid(51), to: harness.otherAddress, amount: "25000000000",
                      status: "sending" },
                    { txid: Fill.txid(52), to: harness.otherAddress, amount: "2500000000",
                      status: "pending" },
                    { txid: Fill.txid(53), to: harness.otherAddress, amount: "10000000000",
                      status: "paid", pays: "99.9", paymentTxid: Fill.txid(54),
                      paymentConfirmations: 3 }
                ])
            }
            page.model = m
        })
    }

    Loader {
        id: mainLoader
        anchors.fill: parent
        active: page.model !== null
        sourceComponent: MainView {
            model: page.model
            section: page.sectionOf[page.variant] ?? "wallet"
        }
    }
}
