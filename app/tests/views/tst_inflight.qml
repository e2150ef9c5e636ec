import QtQuick
import QtTest
import Orvanta
import "helpers.js" as H

// Payments in flight over a real model: the deposits the fake bridge lists, and the withdrawals and
// Dogecoin payments the model keeps, drawn as cards in their order with their progress, sentences,
// tints and the note on a late block; nothing at all when nothing is in progress; the confirmation
// squares, and their motion as the desktop asks.
Item {
    id: root
    width: 800
    height: 1600

    Component {
        id: inFlightView
        InFlightView {
            width: 720
        }
    }
    Component {
        id: walletView
        WalletView {
            width: 720
        }
    }
    Component {
        id: depositList
        DepositList {
            width: 720
        }
    }
    // The in-flight view in a page that scrolls, a window's height tall.
    Component {
        id: scrolledPage
        Flickable {
            id: page
            required property AppModel model
            readonly property Item view: pageLoader.item
            width: 720
            height: 600
            clip: true
            contentWidth: width
            contentHeight: pageLoader.height

            // Made as the window makes a section's view: by a Loader in the scroll area.
            Loader {
                id: pageLoader
                width: 720
                sourceComponent: InFlightView {
                    model: page.model
                }
            }
        }
    }
    Component {
        id: blocks
        ConfirmationBlocks {
            width: 720
        }
    }

    TestCase {
        name: "InFlight"
        when: windowShown

        property QtObject model: null
        property string address: ""

        function init() {
            harness.reset()
            address = harness.serveWallet(harness.keyA)
        }

        function cleanup() {
            Appearance.forcedMotion = ""
        }

        function importedModel(ready) {
            model = harness.makeModel()
            let done = false
            model.importKey(harness.keyA).then(function (r) { done = r.ok })
            tryVerify(() => done, 10000)
            tryVerify(() => !model.refreshing && (ready ? ready() : model.vm !== undefined), 10000)
            return model
        }

        function deposit(seed, status, fields) {
            return Object.assign({ txid: seed.repeat(64), vout: 0, amount: "5", confirmations: 3,
                                   required: 20, status: status }, fields || {})
        }

        function cards(view) {
            return H.visibleItems(view).filter(item => item.card !== undefined)
        }

        function squares(card) {
            const row = H.visibleItems(card).find(item => item.squares !== undefined)
            if (!row)
                return null
            const drawn = H.visibleItems(row).filter(item => item.filled !== undefined)
            return { name: row.Accessible.name, count: drawn.length,
                     filled: drawn.filter(item => item.filled).length }
        }

        function steps(card) {
            return H.visibleItems(card).filter(item => item.objectName === "step")
                                       .map(item => item.Accessible.name)
        }

        function test_cardsInOrderWithTheirProgress() {
            const minutesAgo = 5.5
            const status = harness.status()
            status.dogecoinBlockTime = Math.floor(Date.now() / 1000 - minutesAgo * 60)
            harness.setStatus(status)
            harness.setDeposits(address, [
                deposit("1", "confirming"),
                deposit("2", "credited"),
                deposit("3", "crediting", { amount: "120", confirmations: 6, required: 6 }),
                deposit("4", "held"),
                deposit("5", "waiting_for_capacity", { amount: "2000" }),
                deposit("6", "refunded"),
            ])
            importedModel(() => model.deposits.length === 6 && model.status !== undefined)
            harness.setWithdrawals(model, [
                { txid: "7".repeat(64), to: harness.otherAddress, amount: "250000000", status: "pending" },
                { txid: "8".repeat(64), to: harness.otherAddress, amount: "1", status: "paid",
                  pays: "1.49", paymentConfirmations: 1 },
            ])
            harness.setOutgoing(model, [
                { txid: "9".repeat(64), network: "dogecoin", kind: "send", amount: "125000000",
                  change: "75000000" },
                { txid: "a".repeat(64), network: "orvanta", kind: "send", amount: "1", change: "1" },
                { txid: "2".repeat(64), network: "dogecoin", kind: "move", amount: "1", change: "0" },
            ])
            const view = createTemporaryObject(inFlightView, root, { model: model })
            compare(view.Accessible.name, "In progress")

            const late = "Dogecoin hasn't found a block for 5 minutes. Blocks average a minute but "
                         + "come at random; this continues when the next one arrives."
            const shown = cards(view)
            const expected = [
                { title: "Moving 5 DOGE to Orvanta", tint: "gold", quiet: late,
                  detail: "3 of 20 confirmations. About 17 minutes left, then 4.99 DOGE arrives.",
                  squares: { name: "3 of 20 confirmations", count: 20, filled: 3 } },
                { title: "Moving 120 DOGE to Orvanta", tint: "gold", quiet: null,
                  detail: "Confirmed. Crediting 119.99 DOGE now.",
                  squares: { name: "6 of 6 confirmations", count: 6, filled: 6 } },
                { title: "Moving 5 DOGE to Orvanta", tint: "red", quiet: null,
                  detail: "Held for a refund: " },
                { title: "Moving 2,000 DOGE to Orvanta", tint: "gold", quiet: null,
                  detail: "Confirmed, and waiting for room under the beta limit." },
                { title: "Withdrawing 2.5 DOGE to Dogecoin", tint: "gold", quiet: null,
                  detail: "The bridge pays it within seconds.",
                  steps: ["Final on Orvanta, done", "Paid on Dogecoin", "In a Dogecoin block"] },
                { title: "Sending 1.25 DOGE on Dogecoin", tint: "gold", quiet: late,
                  detail: "Waiting for a Dogecoin block, usually within a minute. 0.75 DOGE change "
                          + "comes back when it confirms.",
                  steps: ["Sent, done", "In a Dogecoin block"] },
            ]
            compare(shown.length, expected.length)
            for (let i = 0; i < expected.length; ++i) {
                const card = shown[i]
                const want = expected[i]
                compare(findChild(card, "title").text, want.title)
                compare(findChild(card, "detail").text, want.detail)
                compare(findChild(card, "quiet").visible, want.quiet !== null)
                if (want.quiet !== null)
                    compare(findChild(card, "quiet").text, want.quiet)
                compare(String(card.stripe), String(Theme.tone(want.tint)))
                compare(squares(card), want.squares || null)
                compare(steps(card), want.steps || [])
            }
        }

        // A deposit the bridge counts past its requirement (as it does while paused) reads the same
        // on its card, in its squares and in the deposit list; a held deposit's reason is the
        // bridge's own text, which cannot turn the sentence around it.
        function test_aDepositReadsAlikeEverywhere() {
            const status = harness.status()
            status.paused = { reason: "Upgrading the signers" }
            harness.setStatus(status)
            harness.setDeposits(address, [
                deposit("1", "confirming", { amount: "100", confirmations: 12, required: 6 }),
                deposit("2", "held", { reason: "over \u202Ethe limit" }),
            ])
            importedModel(() => model.deposits.length === 2 && model.status !== undefined)
            const view = createTemporaryObject(inFlightView, root, { model: model })
            const shown = cards(view)
            compare(shown.length, 2)
            compare(findChild(shown[0], "detail").text,
                    "6 of 6 confirmations. About a minute left, then 99.99 DOGE arrives.")
            compare(squares(shown[0]), { name: "6 of 6 confirmations", count: 6, filled: 6 })
            // The card says it once: the sentence under the squares says what they show.
            compare(shown[0].Accessible.name.split("6 of 6 confirmations").length, 2)
            compare(findChild(shown[1], "detail").text,
                    "Held for a refund: \u2068over the limit\u2069")

            // Each row of the deposit list reads as one item.
            const list = createTemporaryObject(depositList, root, { model: model })
            compare(H.allStartingWith(list, "100 DOGE, 6 of 6 confirmations, transaction ").length, 1)
            compare(H.allStartingWith(list, "5 DOGE, Held for a refund: \u2068over the limit\u2069, "
                                      + "transaction ").length, 1)
        }

        function test_nothingInProgressTakesNoRoom() {
            importedModel()
            const wallet = createTemporaryObject(walletView, root, { model: model })
            const inFlight = findChild(wallet, "inFlight")
            verify(!inFlight.visible)
            // The send form follows the balances at the stack's one spacing.
            const tiles = findChild(wallet, "dogecoinTile")
            const heading = H.byName(wallet, "Send DOGE")
            const below = heading.parent.mapToItem(wallet, 0, 0).y
            const above = tiles.parent.mapToItem(wallet, 0, tiles.parent.height).y
            compare(below - above, 26)

            // A deposit shows a card there, and the spacing around it.
            harness.setDeposits(address, [deposit("1", "confirming")])
            model.requestRefresh()
            tryVerify(() => inFlight.visible, 10000)
        }

        // A list far longer than the page makes cards only for what is in sight (and a little
        // beyond), stands as tall as all its cards, and scrolls to its last one, shown in full at
        // the foot of the page, with the cards above it in reading order.
        function test_aLongListMakesOnlyTheCardsInSight() {
            const many = []
            for (let i = 0; i < 300; ++i) {
                const id = "0".repeat(60) + i.toString(16).padStart(4, "0")
                many.push(deposit("0", "confirming",
                                  { txid: id, amount: i === 299 ? "7" : "5", confirmations: i % 20 }))
            }
            harness.setDeposits(address, many)
            importedModel(() => model.deposits.length === 300)
            const page = createTemporaryObject(scrolledPage, root, { model: model })
            const list = findChild(page.view, "cards")
            compare(list.count, 300)
            const made = () => list.contentItem.children.length
            verify(made() > 0 && made() < 15, "made " + made())
            const first = cards(page.view)[0]
            const cardHeight = first.height + Theme.spaceL
            compare(page.contentHeight, 300 * cardHeight - Theme.spaceL)

            page.contentY = page.contentHeight - page.height
            const last = () => cards(page.view).find(c => findChild(c, "title").text
                                                     === "Moving 7 DOGE to Orvanta")
            tryVerify(() => last() !== undefined)
            const bottom = last().mapToItem(page, 0, last().height).y
            compare(bottom, page.height)
            verify(made() < 15, "made " + made())
            const shown = cards(page.view)
            compare(shown[shown.length - 1], last())
            for (let i = 1; i < shown.length; ++i)
                verify(shown[i - 1].y < shown[i].y, "reading order")
            compare(findChild(shown[shown.length - 2], "detail").text.split(" ")[0], "18")
        }

        // Runs a refresh and waits until it has ended.
        function refresh() {
            let done = false
            model.requestRefresh().then(function () { done = true })
            tryVerify(() => done && !model.refreshing, 10000)
        }

        function test_aRefreshTouchesOnlyTheCardThatChanged() {
            harness.setDeposits(address, [deposit("1", "confirming"), deposit("2", "confirming")])
            importedModel(() => model.deposits.length === 2)
            const view = createTemporaryObject(inFlightView, root, { model: model })
            const [first, second] = cards(view)
            const touched = [0, 0]
            first.cardChanged.connect(() => ++touched[0])
            second.cardChanged.connect(() => ++touched[1])

            // The same answers again: the same cards, untouched.
            refresh()
            const again = cards(view)
            compare(again.length, 2)
            verify(again[0] === first && again[1] === second)
            compare(touched, [0, 0])

            // One deposit a confirmation further: its card alone changes, in place.
            harness.setDeposits(address, [deposit("1", "confirming"),
                                          deposit("2", "confirming", { confirmations: 4 })])
            refresh()
            const after = cards(view)
            verify(after[0] === first && after[1] === second)
            compare(touched, [0, 1])
            compare(squares(second).name, "4 of 20 confirmations")
            compare(squares(first).name, "3 of 20 confirmations")

            // A new deposit before them: one card more, the two others kept.
            harness.setDeposits(address, [deposit("3", "confirming"), deposit("1", "confirming"),
                                          deposit("2", "confirming", { confirmations: 4 })])
            refresh()
            // The list lays its rows out as the window draws its next frame.
            tryVerify(() => cards(view).length === 3)
            const three = cards(view)
            verify(three[1] === first && three[2] === second)
            compare(touched, [0, 1])
        }

        function test_squares_data() {
            return [
                { tag: "none needed", have: 0, need: 0, count: 1, filled: 0,
                  name: "0 of 0 confirmations" },
                { tag: "none needed, one seen", have: 1, need: 0, count: 1, filled: 1,
                  name: "0 of 0 confirmations" },
                { tag: "more than needed", have: 25, need: 20, count: 20, filled: 20,
                  name: "20 of 20 confirmations" },
                { tag: "a count too large to draw", have: 500, need: 1000000, count: 120, filled: 0,
                  name: "500 of 1000000 confirmations" },
            ]
        }

        function test_squares(data) {
            const row = createTemporaryObject(blocks, root, { have: data.have, need: data.need })
            const drawn = H.visibleItems(row).filter(item => item.filled !== undefined)
            compare(drawn.length, data.count)
            compare(drawn.filter(item => item.filled).length, data.filled)
            compare(row.Accessible.name, data.name)
            compare(drawn[0].width, 16)
            compare(drawn[0].radius, 3)
        }

        function test_motion_data() {
            return [
                { tag: "springs", motion: "full", reduced: false },
                { tag: "reduced", motion: "reduce", reduced: true },
            ]
        }

        function test_motion(data) {
            Appearance.forcedMotion = data.motion
            compare(Theme.reduceMotion, data.reduced)
            const row = createTemporaryObject(blocks, root, { have: 1, need: 6 })
            const drawn = H.visibleItems(row).filter(item => item.filled !== undefined)
            compare(drawn[1].scale, 0.85)
            row.have = 2
            verify(drawn[1].filled)
            if (data.reduced) {
                compare(drawn[1].scale, 1)
            } else {
                // On its way to full size, then at rest there.
                verify(drawn[1].scale < 1)
                tryCompare(drawn[1], "scale", 1, 2000)
            }
        }
    }
}
