import QtQuick
import QtTest
import Orvanta
import "helpers.js" as H

// The wallet view over a real model and the fake bridge: the address, the notes under the two
// balances, the recent activity's rows and links, and the send form's rules (what enables Review,
// what reaches the model, what stays after a failure and after a success).
Item {
    id: root
    width: 800
    height: 1400

    Component {
        id: walletView
        WalletView {
            width: 720
        }
    }

    TestCase {
        name: "WalletView"
        when: windowShown

        property QtObject model: null
        property Item view: null
        property string address: ""

        function init() {
            harness.reset()
            browser.clear()
            address = harness.serveWallet(harness.keyA)
        }

        function viewJson(fields) {
            return Object.assign({ address: address, confirmed: "10", pending: "0", utxos: [],
                                   history: [] }, fields)
        }

        // The view over a model with the imported wallet of key A, once `ready` holds.
        function show(ready) {
            model = harness.makeModel()
            let done = false
            model.importKey(harness.keyA).then(function (r) { done = r.ok })
            tryVerify(() => done, 10000)
            tryVerify(() => !model.refreshing && (ready ? ready() : model.vm !== undefined), 10000)
            view = createTemporaryObject(walletView, root, { model: model })
            verify(view)
            return view
        }

        function note(tile) {
            return findChild(findChild(view, tile), "note").text
        }

        function test_notes_data() {
            const minus = "\u2212"
            return [
                { tag: "nothing pending", orvanta: "0", dogecoin: "0.00000000",
                  orvantaNote: "Final in about two seconds", dogecoinNote: "A block about every minute" },
                { tag: "arriving", orvanta: "1.50000000", dogecoin: "0.0",
                  orvantaNote: "+1.5 DOGE arriving, waiting for a block",
                  dogecoinNote: "+0 DOGE arriving, waiting for a block" },
                { tag: "leaving, with the change of each network's payments", orvanta: "-12.5",
                  dogecoin: "-500",
                  outgoing: [
                      { txid: "a".repeat(64), network: "orvanta", kind: "send", amount: "1000000000",
                        change: "250000000" },
                      { txid: "b".repeat(64), network: "orvanta", kind: "withdraw", amount: "1",
                        change: "100000000" },
                      { txid: "c".repeat(64), network: "dogecoin", kind: "move", amount: "1",
                        change: "0" },
                  ],
                  orvantaNote: minus + "12.5 DOGE leaving; 3.5 DOGE change comes back when it confirms",
                  dogecoinNote: minus + "500 DOGE leaving when it confirms" },
            ]
        }

        function test_notes(data) {
            harness.setView("orvanta", address, viewJson({ pending: data.orvanta }))
            harness.setView("dogecoin", address, viewJson({ pending: data.dogecoin }))
            show(() => model.vm !== undefined && model.doge !== undefined)
            if (data.outgoing)
                harness.setOutgoing(model, data.outgoing)
            compare(note("orvantaTile"), data.orvantaNote)
            compare(note("dogecoinTile"), data.dogecoinNote)
            waitForRendering(view)
            tilesShareOneGrid()
        }

        // The two tiles' titles, amounts and notes stand on the same lines, whichever note wraps.
        function tilesShareOneGrid() {
            const top = (tile, name) => {
                const item = findChild(findChild(view, tile), name)
                return item.mapToItem(view, 0, 0).y
            }
            const baseline = tile => {
                const amount = findChild(findChild(view, tile), "amount")
                return amount.mapToItem(view, 0, amount.baselineOffset).y
            }
            compare(top("dogecoinTile", "title"), top("orvantaTile", "title"))
            compare(baseline("dogecoinTile"), baseline("orvantaTile"))
            compare(top("dogecoinTile", "note"), top("orvantaTile", "note"))
            compare(findChild(view, "dogecoinTile").height, findChild(view, "orvantaTile").height)
        }

        function test_tilesLineUpWhenOneNoteWraps_data() {
            return [
                { tag: "the Orvanta note wraps", orvanta: "-12.5", dogecoin: "0",
                  outgoing: [ { txid: "a".repeat(64), network: "orvanta", kind: "send",
                                amount: "1000000000", change: "250000000" } ],
                  wraps: "orvantaTile" },
                { tag: "the Dogecoin note wraps, a wide amount", orvanta: "0", dogecoin: "-500",
                  orvantaConfirmed: "98765432.87654321",
                  outgoing: [ { txid: "c".repeat(64), network: "dogecoin", kind: "send",
                                amount: "1", change: "123456789012" } ],
                  wraps: "dogecoinTile" },
            ]
        }

        function test_tilesLineUpWhenOneNoteWraps(data) {
            harness.setView("orvanta", address, viewJson({ pending: data.orvanta,
                                                           confirmed: data.orvantaConfirmed || "10" }))
            harness.setView("dogecoin", address, viewJson({ pending: data.dogecoin }))
            show(() => model.vm !== undefined && model.doge !== undefined)
            harness.setOutgoing(model, data.outgoing)
            waitForRendering(view)
            const wrapping = findChild(findChild(view, data.wraps), "note")
            verify(wrapping.lineCount > 1, "the note is on one line: " + wrapping.text)
            tilesShareOneGrid()
        }

        function test_theDogecoinNoteTakesThePlaceOfTheTileNoteAndTheEmptyText() {
            // The bridge does not know the address on Dogecoin yet: the model starts watching it.
            harness.setView("dogecoin", address, undefined)
            harness.setView("orvanta", address, viewJson({ pending: "2" }))
            show(() => model.dogeNote !== undefined)
            compare(model.doge, undefined)
            compare(note("dogecoinTile"), model.dogeNote)
            compare(findChild(findChild(view, "dogecoinTile"), "amount").text, "\u2026")
            // The placeholder stands where the digits of a known amount stand.
            tilesShareOneGrid()
            compare(findChild(findChild(view, "dogecoinActivity"), "emptyText").text, model.dogeNote)
            compare(note("orvantaTile"), "+2 DOGE arriving, waiting for a block")
            compare(findChild(findChild(view, "orvantaActivity"), "emptyText").text,
                    "Nothing yet. Move DOGE over from Dogecoin.")
        }

        function test_withoutAnyViewTheTilesShowTheirDefaults() {
            harness.setView("orvanta", address, undefined)
            harness.setInfo(Object.assign(harness.info(), { dogeWallet: false }))
            show(() => model.dogeNote !== undefined)
            compare(model.vm, undefined)
            compare(note("orvantaTile"), "Final in about two seconds")
            compare(findChild(findChild(view, "orvantaActivity"), "emptyText").text,
                    "Nothing yet. Move DOGE over from Dogecoin.")
            compare(note("dogecoinTile"), model.dogeNote)
        }

        function test_activityShowsTheFirstFifteenInTheBridgesOrder() {
            const history = []
            for (let i = 0; i < 20; ++i) {
                history.push({ txid: (i < 10 ? "0" : "") + i + "f".repeat(62), net: String(i - 3),
                               confirmations: i % 4, time: 1750000000 })
            }
            history[1].net = "-1234.5"
            history[2].net = "0.50000000"
            harness.setView("orvanta", address, viewJson({ history: history }))
            harness.setView("dogecoin", address, viewJson({
                history: [{ txid: "d".repeat(64), net: "12", confirmations: 1 }] }))
            show(() => model.vm !== undefined && model.doge !== undefined)

            const activity = findChild(view, "orvantaActivity")
            compare(findChild(activity, "emptyText").visible, false)
            const rows = H.visibleItems(activity).filter(item => item.objectName === "activityRow")
            compare(rows.length, 15)
            for (let i = 0; i < 15; ++i) {
                const link = H.visibleItems(rows[i]).find(item => item.txid !== undefined)
                compare(link.txid, history[i].txid)
                compare(link.text, history[i].txid.slice(0, 10) + "\u2026" + history[i].txid.slice(-6))
                compare(findChild(rows[i], "pending").visible, history[i].confirmations === 0)
            }
            // "pending" stands on the amount's baseline, as does the link.
            waitForRendering(view)
            const baseline = item => item.mapToItem(view, 0, item.baselineOffset).y
            const amount = findChild(rows[0], "amount")
            compare(baseline(findChild(rows[0], "pending")), baseline(amount))
            compare(baseline(H.visibleItems(rows[0]).find(item => item.txid !== undefined)),
                    baseline(amount))
            compare(findChild(rows[0], "amount").text, "\u22123 DOGE")
            compare(findChild(rows[1], "amount").text, "\u22121,234.5 DOGE")
            compare(findChild(rows[2], "amount").text, "+0.5 DOGE")
            compare(findChild(rows[3], "amount").text, "+0 DOGE")
            compare(findChild(rows[14], "amount").text, "+11 DOGE")

            // Orvanta links open the bridge's own page, Dogecoin links the explorer.
            mouseClick(H.visibleItems(rows[0]).find(item => item.txid !== undefined))
            const dogecoinRow = H.visibleItems(findChild(view, "dogecoinActivity"))
                                 .find(item => item.objectName === "activityRow")
            compare(findChild(dogecoinRow, "amount").text, "+12 DOGE")
            compare(findChild(dogecoinRow, "pending").visible, false)
            mouseClick(H.visibleItems(dogecoinRow).find(item => item.txid !== undefined))
            compare(browser.opened.length, 2)
            compare(browser.opened[0], String(model.server).replace(/\/?$/, "/") + "#/tx/"
                                       + history[0].txid)
            verify(browser.opened[1].startsWith("https://"))
            verify(browser.opened[1].endsWith("/" + "d".repeat(64)))
        }

        function test_addressAndCopy() {
            show()
            compare(findChild(view, "address").text, model.address)
            const copy = H.byName(view, "Copy")
            mouseClick(copy)
            compare(H.byName(view, "Copied") !== null, true)
        }

        function typeInto(label, text) {
            const field = H.byName(view, label, Accessible.EditableText)
            mouseClick(field)
            field.selectAll()
            keyClick(Qt.Key_Delete)
            for (const c of text)
                keyClick(c)
            return field
        }

        function review() {
            return H.byName(view, "Review")
        }

        function outcomeOf(to, amount, network) {
            let message = null
            model.prepareSend(to, amount, network).then(function (r) { message = r.ok ? "" : r.message })
            tryVerify(() => message !== null, 10000)
            return message
        }

        function test_reviewNeedsBothTexts() {
            show()
            verify(!review().enabled)
            typeInto("To address", "   ")
            verify(!review().enabled)
            typeInto("Amount (DOGE)", "1")
            // Spaces count as typed text.
            verify(review().enabled)

            mouseClick(review())
            const result = findChild(view, "result")
            tryVerify(() => result.visible, 10000)
            // The model trims the spaces away: the address it reads is empty.
            compare(result.text, outcomeOf("", "1", Kinds.Network.Orvanta))
            compare(String(result.color), String(Theme.red))
            compare(view.to, "   ")
            compare(view.amount, "1")
        }

        function test_aPreparationEmptiesTheFormAndKeepsTheNetwork() {
            harness.fund(address, "dogecoin", "5000000000")
            show(() => model.doge !== undefined && model.doge.utxos.length === 1)
            mouseClick(H.byName(view, "Dogecoin \u00b7 a block about every minute"))
            compare(view.network, Kinds.Network.Dogecoin)
            typeInto("To address", " " + harness.otherAddress + " ")
            view.to = "\t" + view.to
            typeInto("Amount (DOGE)", "2.5")

            mouseClick(review())
            // While the model prepares, the button says so and cannot be pressed again.
            compare(review(), null)
            const preparing = H.byName(view, "Preparing\u2026")
            verify(!preparing.enabled)
            tryVerify(() => model.review !== undefined, 10000)
            compare(model.review.to, harness.otherAddress)
            compare(model.review.network, Kinds.Network.Dogecoin)
            compare(model.review.koinu, "250000000")
            tryVerify(() => review() !== null)
            compare(view.to, "")
            compare(view.amount, "")
            compare(view.network, Kinds.Network.Dogecoin)
            verify(H.byName(view, "Dogecoin \u00b7 a block about every minute").checked)
            compare(findChild(view, "result").visible, false)
        }

        function test_anAmountReachesTheModelAsTyped() {
            harness.fund(address, "orvanta", "5000000000")
            show(() => model.vm !== undefined && model.vm.utxos.length === 1)
            typeInto("To address", harness.otherAddress)
            typeInto("Amount (DOGE)", " 2 ")
            mouseClick(review())
            const result = findChild(view, "result")
            tryVerify(() => result.visible || model.review !== undefined, 10000)
            const expected = outcomeOf(harness.otherAddress, " 2 ", Kinds.Network.Orvanta)
            if (expected === "") {
                compare(model.review.koinu, "200000000")
            } else {
                compare(result.text, expected)
                compare(view.amount, " 2 ")
                compare(view.to, harness.otherAddress)
                // A new press clears the old line first.
                typeInto("Amount (DOGE)", "2")
                mouseClick(review())
                compare(result.visible, false)
                tryVerify(() => model.review !== undefined, 10000)
            }
        }

        function test_namesInReadingOrder() {
            harness.setView("orvanta", address, viewJson({ confirmed: "1234.5" }))
            harness.setView("dogecoin", address, viewJson({ confirmed: "7" }))
            show(() => model.vm !== undefined && model.doge !== undefined)
            compare(H.names(view), [
                "Your address", "Your address, " + address, "Copy",
                "The same on Dogecoin and Orvanta: one key, two networks.",
                "On Dogecoin", "Dogecoin coin", "7", "DOGE", "A block about every minute",
                "On Orvanta", "1,234.5", "DOGE", "Final in about two seconds",
                "Send DOGE", "Send on", "Orvanta \u00b7 final in seconds",
                "Dogecoin \u00b7 a block about every minute", "To address", "Amount (DOGE)", "Review",
                "You review every payment, then your device password signs it.",
                "Recent activity", "On Orvanta", "Nothing yet. Move DOGE over from Dogecoin.",
                "On Dogecoin", "Nothing yet. Send DOGE to your address from any Dogecoin wallet.",
            ])
        }
    }
}
