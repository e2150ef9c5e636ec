import QtQuick
import QtTest
import Orvanta
import "helpers.js" as H

// The main view over a real model: the sidebar's sections and what each shows (the backup-required
// card in place of receiving and moving in while a backup is required), a cleared selection, the
// keyboard, the paused banner, Refresh, and the two sheets bound to the model's values.
Item {
    id: root
    width: 1040
    height: 760

    Component {
        id: mainView
        MainView {
            anchors.fill: parent
        }
    }

    TestCase {
        name: "MainView"
        when: windowShown

        property QtObject model: null
        property Item view: null

        function init() {
            harness.reset()
        }

        // A model with the imported wallet of key A, its first refresh done. The bridge knows the
        // wallet already when `served`.
        function importedModel(served) {
            if (!served)
                harness.serveWallet(harness.keyA)
            model = harness.makeModel()
            let done = false
            model.importKey(harness.keyA).then(function (r) { done = r.ok })
            tryVerify(() => done, 10000)
            tryVerify(() => model.vm !== undefined && !model.refreshing, 10000)
            return model
        }

        // A model with a new wallet whose backup is still required.
        function createdModel() {
            model = harness.makeModel()
            let done = false
            model.createWallet().then(function (r) { done = r.ok })
            tryVerify(() => done, 10000)
            verify(model.backupRequired)
            return model
        }

        // The same, with the backup sheet put away (the backup is still required).
        function createdModelWithoutSheet() {
            createdModel()
            model.pendingBackup = null
            return model
        }

        function show() {
            view = createTemporaryObject(mainView, root, { model: model })
            verify(view)
            // The list makes its rows as it lays itself out.
            tryVerify(() => row("Settings") !== null)
            return view
        }

        function title() {
            return findChild(view, "title").text
        }

        // The type of the section's content, as its object describes itself.
        function contentType() {
            const item = findChild(view, "content").item
            return String(item).replace(/(_QMLTYPE_\d+)?\(.*$/, "")
        }

        function row(label) {
            return H.byName(findChild(view, "sectionList"), label, Accessible.ListItem)
        }

        function selectedRows() {
            return H.visibleItems(findChild(view, "sectionList"))
                    .filter(item => item.Accessible && item.Accessible.role === Accessible.ListItem
                                    && item.Accessible.selected)
                    .map(item => item.Accessible.name)
        }

        function test_sections_data() {
            const rows = []
            for (const required of [false, true]) {
                const when = required ? ", backup required" : ""
                rows.push({ tag: "Wallet" + when, required: required, label: "Wallet",
                            content: "WalletView" })
                rows.push({ tag: "Move to Orvanta" + when, required: required,
                            label: "Move to Orvanta",
                            content: required ? "BackupRequiredCard" : "MoveInView" })
                rows.push({ tag: "Withdraw to Dogecoin" + when, required: required,
                            label: "Withdraw to Dogecoin", content: "WithdrawView" })
                rows.push({ tag: "Receive" + when, required: required, label: "Receive",
                            content: required ? "BackupRequiredCard" : "ReceiveView" })
                rows.push({ tag: "Settings" + when, required: required, label: "Settings",
                            content: "SettingsView" })
            }
            return rows
        }

        function test_sections(data) {
            if (data.required)
                createdModelWithoutSheet()
            else
                importedModel()
            show()
            compare(selectedRows(), ["Wallet"])
            mouseClick(row(data.label))
            compare(title(), data.label)
            compare(contentType(), data.content)
            compare(selectedRows(), [data.label])
        }

        function test_sidebarInOrder() {
            importedModel()
            show()
            const names = H.names(findChild(view, "sidebar"))
            compare(names.slice(0, 7), ["Sections", "Orvanta Wallet", "Wallet", "Move to Orvanta",
                                        "Withdraw to Dogecoin", "Receive", "Settings"])
        }

        function test_clearingTheSelectionShowsTheWallet() {
            importedModel()
            show()
            mouseClick(row("Settings"))
            compare(contentType(), "SettingsView")
            // Ctrl and a click on the selected row clears the selection.
            mouseClick(row("Settings"), undefined, undefined, Qt.LeftButton, Qt.ControlModifier)
            compare(selectedRows(), [])
            compare(title(), "Wallet")
            compare(contentType(), "WalletView")
            // A row is chosen again with a plain click.
            mouseClick(row("Receive"))
            compare(selectedRows(), ["Receive"])
        }

        function test_arrowKeysMoveThroughTheSections() {
            importedModel()
            show()
            findChild(view, "sectionList").forceActiveFocus()
            keyClick(Qt.Key_Down)
            compare(title(), "Move to Orvanta")
            keyClick(Qt.Key_Down)
            keyClick(Qt.Key_Down)
            keyClick(Qt.Key_Down)
            keyClick(Qt.Key_Down)
            compare(title(), "Settings")
            keyClick(Qt.Key_Up)
            compare(title(), "Receive")
            // Tab goes on to the toolbar's button.
            keyClick(Qt.Key_Tab)
            compare(findChild(view, "refreshButton").activeFocus, true)
        }

        function focusedName() {
            const item = view.Window.activeFocusItem
            return item && item.Accessible ? item.Accessible.name : ""
        }

        function test_tabFollowsTheReadingOrderAndScrollsTheFocusIntoSight() {
            const history = []
            for (let i = 0; i < 15; ++i)
                history.push({ txid: String(i % 10).repeat(64), net: "1", confirmations: 1 })
            const address = harness.serveWallet(harness.keyA)
            harness.setView("orvanta", address, { address: address, confirmed: "1", pending: "0",
                                                  utxos: [], history: history })
            importedModel(true)
            show()
            findChild(view, "sectionList").forceActiveFocus()
            const order = [focusedName()]
            for (let i = 0; i < 6; ++i) {
                keyClick(Qt.Key_Tab)
                order.push(focusedName())
            }
            // The network choice is one stop (its chosen option); Review is skipped while the form
            // is empty; the activity's links follow.
            compare(order, ["Wallet", "Refresh", "Copy", "Orvanta \u00b7 final in seconds",
                            "To address", "Amount (DOGE)", "0000000000\u2026000000"])
            const scroller = findChild(view, "scroller")
            compare(scroller.contentY, 0)
            for (let i = 0; i < 14; ++i)
                keyClick(Qt.Key_Tab)
            compare(focusedName(), "4444444444\u2026444444")
            const link = view.Window.activeFocusItem
            const y = link.mapToItem(scroller, 0, 0).y
            verify(scroller.contentY > 0)
            verify(y >= 0 && y + link.height <= scroller.height)
            // Shift+Tab goes back up.
            keyClick(Qt.Key_Backtab)
            compare(focusedName(), "3333333333\u2026333333")
        }

        function test_theCardGivesWayOnceTheBackupIsConfirmed() {
            createdModelWithoutSheet()
            show()
            mouseClick(row("Receive"))
            compare(contentType(), "BackupRequiredCard")
            model.confirmBackup()
            compare(contentType(), "ReceiveView")
            compare(title(), "Receive")
        }

        function test_pausedBanner_data() {
            return [
                { tag: "not paused", paused: undefined, text: null },
                { tag: "paused", paused: { reason: "Signers are rotating keys." },
                  text: "The bridge is paused: \u2068Signers are rotating keys.\u2069 Transfers "
                        + "already sent are processed when it resumes." },
                // The reason is the bridge's own text: kept as written inside an isolate, with a
                // full stop of our own when it has none, and no control of it can turn the
                // sentence around it.
                { tag: "a reason kept verbatim", paused: { reason: "<b>Maintenance</b> &amp; more" },
                  text: "The bridge is paused: \u2068<b>Maintenance</b> &amp; more\u2069. Transfers "
                        + "already sent are processed when it resumes." },
                { tag: "a reason without its full stop", paused: { reason: "Upgrading the signers" },
                  text: "The bridge is paused: \u2068Upgrading the signers\u2069. Transfers already "
                        + "sent are processed when it resumes." },
                { tag: "a reason that reverses the words after it",
                  paused: { reason: "Upgrading \u202Ethe signers" },
                  text: "The bridge is paused: \u2068Upgrading the signers\u2069. Transfers already "
                        + "sent are processed when it resumes." },
            ]
        }

        function test_pausedBanner(data) {
            const status = harness.status()
            if (data.paused)
                status.paused = data.paused
            harness.setStatus(status)
            importedModel()
            show()
            const banner = findChild(view, "pausedBanner")
            compare(banner.visible, data.text !== null)
            if (data.text !== null) {
                compare(H.byName(banner, data.text).textFormat, Text.PlainText)
                // Between the title bar and the content.
                verify(banner.mapToItem(view, 0, 0).y >= findChild(view, "title").mapToItem(view, 0, 0).y)
                verify(banner.mapToItem(view, 0, banner.height).y
                       <= findChild(view, "scroller").mapToItem(view, 0, 0).y)
            }

            // It comes and goes with the status.
            const next = harness.status()
            if (data.paused)
                delete next.paused
            else
                next.paused = { reason: "Now." }
            harness.setStatus(next)
            model.requestRefresh()
            tryCompare(banner, "visible", data.text === null, 10000)
        }

        function test_refreshAsksTheBridgeAgain() {
            importedModel()
            show()
            const before = harness.requestCount("GET", "api/status")
            mouseClick(H.byName(view, "Refresh"))
            tryVerify(() => harness.requestCount("GET", "api/status") > before, 10000)
        }

        // Prepares a payment through the wallet view's form.
        function prepare(amount) {
            const wallet = findChild(view, "content").item
            wallet.to = harness.otherAddress
            wallet.amount = amount
            mouseClick(H.byName(view, "Review"))
            tryVerify(() => model.review !== undefined && model.review.koinu === amount + "00000000",
                      10000)
        }

        function test_theReviewSheetFollowsTheModel() {
            const address = harness.serveWallet(harness.keyA)
            harness.fund(address, "orvanta", "2000000000")
            importedModel(true)
            show()
            const slot = findChild(view, "reviewSlot")
            compare(slot.current, null)

            prepare("3")
            verify(slot.current !== null)
            tryCompare(slot.current, "opened", true)
            compare(slot.current.payment.id, model.review.id)

            // Escape closes the sheet, and that clears the payment.
            keyClick(Qt.Key_Escape)
            tryCompare(slot, "current", null)
            compare(model.review, undefined)

            // Clearing the payment closes the sheet.
            prepare("4")
            tryCompare(slot.current, "opened", true)
            let closed = false
            slot.current.closed.connect(function () { closed = true })
            model.review = null
            compare(slot.current, null)
            tryVerify(() => closed)

            // A payment that replaces the one on show gets a sheet of its own.
            prepare("5")
            const first = slot.current
            const firstId = model.review.id
            let replaced = false
            model.prepareSend(harness.otherAddress, "6", Kinds.Network.Orvanta).then(function (r) {
                replaced = r.ok
            })
            tryVerify(() => replaced, 10000)
            verify(slot.current !== first)
            compare(slot.current.payment.id, model.review.id)
            verify(model.review.id !== firstId)
        }

        function test_theBackupSheetFollowsTheModel() {
            createdModel()
            show()
            const slot = findChild(view, "backupSlot")
            verify(slot.current !== null)
            tryCompare(slot.current, "opened", true)
            compare(slot.current.prompt.id, model.pendingBackup.id)

            keyClick(Qt.Key_Escape)
            tryCompare(slot, "current", null)
            compare(model.pendingBackup, undefined)
            // Closing it confirms nothing.
            verify(model.backupRequired)

            let revealed = false
            model.revealKey().then(function (r) { revealed = r.ok })
            tryVerify(() => revealed, 10000)
            verify(slot.current !== null)
            tryCompare(slot.current, "opened", true)
            let closed = false
            slot.current.closed.connect(function () { closed = true })
            model.pendingBackup = null
            compare(slot.current, null)
            tryVerify(() => closed)
        }
    }
}
