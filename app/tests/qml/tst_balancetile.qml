import QtQuick
import QtTest
import Orvanta

// BalanceTile: title, amount and note of each network, "…" while the amount is not known, a given
// note in place of the default line, digits that roll to a new amount (at once with reduced
// motion), and an amount too wide for the card drawn smaller inside it.
Item {
    id: root
    width: 500
    height: 300

    TestCase {
        id: testCase
        name: "BalanceTile"
        when: windowShown

        Component {
            id: tileComponent
            BalanceTile { width: 360 }
        }

        function shown(tile, name) {
            return findChild(tile, name)
        }

        function test_texts_data() {
            const dogecoin = Kinds.Network.Dogecoin
            const orvanta = Kinds.Network.Orvanta
            return [
                { tag: "dogecoin, not known yet", network: dogecoin, amount: null, note: null,
                  title: "On Dogecoin", shown: "\u2026", line: "A block about every minute",
                  fill: "cream", stripe: "gold", titleColour: "amber", coin: true },
                { tag: "orvanta, not known yet", network: orvanta, amount: undefined, note: undefined,
                  title: "On Orvanta", shown: "\u2026", line: "Final in about two seconds",
                  fill: "tealWash", stripe: "teal", titleColour: "tealInk", coin: false },
                { tag: "grouped, trailing zeros cut", network: dogecoin, amount: "1234567.50000000",
                  note: null, title: "On Dogecoin", shown: "1,234,567.5",
                  line: "A block about every minute", fill: "cream", stripe: "gold",
                  titleColour: "amber", coin: true },
                { tag: "negative, with a note", network: orvanta, amount: "-3.25",
                  note: "\u22123.25 DOGE leaving when it confirms", title: "On Orvanta",
                  shown: "\u22123.25", line: "\u22123.25 DOGE leaving when it confirms",
                  fill: "tealWash", stripe: "teal", titleColour: "tealInk", coin: false },
                { tag: "zero, empty note", network: orvanta, amount: "0.00000000", note: "",
                  title: "On Orvanta", shown: "0", line: "", fill: "tealWash", stripe: "teal",
                  titleColour: "tealInk", coin: false },
            ]
        }

        function test_texts(data) {
            const tile = createTemporaryObject(tileComponent, root,
                                               { network: data.network, amount: data.amount,
                                                 note: data.note })
            waitForRendering(tile)
            const title = shown(tile, "title")
            compare(title.text, data.title)
            compare(title.color, Theme[data.titleColour])
            compare(tile.Accessible.name, data.title)
            const amount = shown(tile, "amount")
            compare(amount.Accessible.name, data.shown)
            compare(amount.shownText(), data.shown)
            compare(amount.font.family, Theme.monoFamily)
            // The placeholder's dots stand half-way up the digits of the amount's font, not on
            // the baseline under them.
            const placeholder = findChild(tile, "placeholder")
            compare(placeholder.visible, data.shown === "\u2026")
            if (placeholder.visible) {
                const digit = Qt.createQmlObject("import QtQuick; FontMetrics {}", tile)
                digit.font = amount.font
                const digitHeight = digit.tightBoundingRect("0").height
                const baseline = amount.mapToItem(tile, 0, amount.baselineOffset).y
                const middle = placeholder.mapToItem(tile, 0, placeholder.height / 2).y
                verify(Math.abs(middle - (baseline - digitHeight / 2)) <= 1,
                       "dots at " + middle + ", digits from " + (baseline - digitHeight) + " to "
                       + baseline)
                verify(placeholder.height >= digitHeight * 0.2)
                // Inside the card's padding, clear of the stripe, and before "DOGE".
                verify(placeholder.mapToItem(tile, 0, 0).x >= tile.leftPadding - 0.5)
                const doge = Array.from(amount.parent.children).find(item => item.text === "DOGE")
                verify(doge.mapToItem(tile, 0, 0).x
                       >= placeholder.mapToItem(tile, placeholder.width, 0).x + 1)
                compare(amount.opacity, 0)
                digit.destroy()
            }
            compare(shown(tile, "note").text, data.line)
            compare(tile.fill, Theme[data.fill])
            compare(tile.stripe, Theme[data.stripe])
            const coins = []
            const walk = item => {
                for (const child of Array.from(item.children)) {
                    if (child.Accessible.name === "Dogecoin coin" && child.visible)
                        coins.push(child)
                    walk(child)
                }
            }
            walk(tile)
            compare(coins.length, data.coin ? 1 : 0)
        }

        function test_digitsRollToANewAmount() {
            const tile = createTemporaryObject(tileComponent, root,
                                               { network: Kinds.Network.Orvanta, amount: "12.5" })
            const amount = shown(tile, "amount")
            compare(amount.shownText(), "12.5")
            tile.amount = "19.50000000"
            compare(amount.Accessible.name, "19.5")
            // The new digit is reached by rolling, not shown at once.
            verify(amount.rolling)
            compare(amount.shownText(), "12.5")
            tryVerify(() => !amount.rolling, 5000)
            compare(amount.shownText(), "19.5")

            // A lower digit rolls forwards through 9 and 0, like a counter.
            tile.amount = "11.5"
            verify(amount.rolling)
            tryVerify(() => !amount.rolling, 5000)
            compare(amount.shownText(), "11.5")

            // Back to "not known".
            tile.amount = null
            compare(amount.shownText(), "\u2026")
            verify(!amount.rolling)
        }

        function test_withReducedMotionDigitsChangeAtOnce() {
            Appearance.forcedMotion = "reduce"
            const tile = createTemporaryObject(tileComponent, root,
                                               { network: Kinds.Network.Orvanta, amount: "12.5" })
            const amount = shown(tile, "amount")
            tile.amount = "19.5"
            verify(!amount.rolling)
            compare(amount.shownText(), "19.5")
            Appearance.forcedMotion = ""
        }

        function test_aWideAmountIsDrawnSmallerInsideTheCard_data() {
            return [
                { tag: "fits", width: 360, amount: "52340.75", full: true },
                { tag: "too wide", width: 280, amount: "98765432.87654321", full: false },
                { tag: "every DOGE there is", width: 280, amount: "150000000000.12345678", full: false },
            ]
        }

        function test_aWideAmountIsDrawnSmallerInsideTheCard(data) {
            const tile = createTemporaryObject(tileComponent, root,
                                               { network: Kinds.Network.Dogecoin,
                                                 amount: data.amount, width: data.width })
            const amount = shown(tile, "amount")
            waitForRendering(tile)
            compare(amount.font.pointSize === Theme.scaled(30), data.full)
            // The amount and "DOGE" after it end inside the card's padding.
            const doge = Array.from(amount.parent.children).find(item => item.text === "DOGE")
            verify(doge.mapToItem(tile, doge.width, 0).x <= tile.width - tile.rightPadding + 0.5)
            // (The row lays itself out again once the smaller digits have been measured.)
            tryVerify(() => amount.mapToItem(tile, amount.implicitWidth, 0).x
                            <= doge.mapToItem(tile, 0, 0).x + 0.5)
        }

        // A card that grows after it is made (a window made wider) draws its figures at the new
        // size, each in a cell as wide as the figure.
        function test_theFiguresFollowTheCardsWidth() {
            const tile = createTemporaryObject(tileComponent, root,
                                               { network: Kinds.Network.Dogecoin,
                                                 amount: "98765432.87654321", width: 280 })
            const amount = shown(tile, "amount")
            waitForRendering(tile)
            verify(amount.font.pointSize < Theme.scaled(30))
            tile.width = 480
            waitForRendering(tile)
            compare(amount.font.pointSize, Theme.scaled(30))
            const figures = Qt.createQmlObject("import QtQuick; FontMetrics {}", tile)
            figures.font = amount.font
            fuzzyCompare(amount.implicitWidth, figures.advanceWidth(amount.text), 1)
            figures.destroy()
        }
    }
}
