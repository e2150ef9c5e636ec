import QtQuick
import QtTest
import Orvanta
import "helpers.js" as H

// The chain status line over a real model, from what the fake bridge answers: connecting, the
// connection error (alone, even while a status is held), and the two height lines with the
// locale's grouping or the sync percentage.
Item {
    id: root
    width: 240
    height: 120

    Component {
        id: chainStatus
        ChainStatus {
            width: 220
        }
    }

    TestCase {
        name: "ChainStatus"
        when: windowShown

        function init() {
            harness.reset()
        }

        function test_states_data() {
            const status = (extra) => Object.assign({ orvantaHeight: 1234, dogecoinHeight: 5123456 },
                                                    extra || {})
            const sync = (progress, syncing) => ({ dogecoinSync: { headers: 9, progress: progress,
                                                                   syncing: syncing } })
            return [
                { tag: "heights, grouped", status: status(),
                  lines: ["Dogecoin block 5,123,456", "Orvanta block 1,234"],
                  tones: ["amber", "tealInk"] },
                { tag: "sync present but done", status: status(sync(0.4567, false)),
                  lines: ["Dogecoin block 5,123,456", "Orvanta block 1,234"] },
                { tag: "syncing", status: status(sync(0.4567, true)),
                  lines: ["Dogecoin node syncing, 45%", "Orvanta block 1,234"],
                  tones: ["amber", "tealInk"] },
                { tag: "syncing at 0.999", status: status(sync(0.999, true)),
                  lines: ["Dogecoin node syncing, 99%", "Orvanta block 1,234"] },
                { tag: "syncing, a huge progress", status: status(sync(1e300, true)),
                  lines: ["Dogecoin node syncing, 100%", "Orvanta block 1,234"] },
                { tag: "syncing, a negative progress", status: status(sync(-0.5, true)),
                  lines: ["Dogecoin node syncing, -50%", "Orvanta block 1,234"] },
                { tag: "no answer yet", hold: true, lines: ["Connecting\u2026"], tones: ["slate"] },
            ]
        }

        function test_states(data) {
            if (data.status)
                harness.setStatus(data.status)
            if (data.hold)
                harness.override("GET", "api/status", 0)
            const model = harness.makeModel()
            const view = createTemporaryObject(chainStatus, root, { model: model })
            if (data.hold)
                tryVerify(() => harness.requestCount("GET", "api/status") > 0, 10000)
            else
                tryVerify(() => model.status !== undefined, 10000)
            compare(H.names(view), data.lines)
            if (data.tones) {
                const items = H.visibleItems(view).filter(item => item.symbol !== undefined)
                compare(items.map(item => String(item.color)),
                        data.tones.map(tone => String(Theme.tone(tone))))
            }
        }

        function test_anErrorShowsAloneEvenWithAStatus() {
            const model = harness.makeModel()
            const view = createTemporaryObject(chainStatus, root, { model: model })
            tryVerify(() => model.status !== undefined, 10000)

            harness.override("GET", "api/status", 503, { error: "down for maintenance" })
            model.requestRefresh()
            tryVerify(() => model.connectionError !== undefined, 10000)
            verify(model.status !== undefined)
            compare(H.names(view), [model.connectionError])
            const line = H.byName(view, model.connectionError)
            compare(line.symbol, "wifi.exclamationmark")
            compare(String(line.color), String(Theme.red))

            harness.removeOverride("GET", "api/status")
            model.requestRefresh()
            tryVerify(() => model.connectionError === undefined, 10000)
            compare(H.names(view), ["Dogecoin block 5,000", "Orvanta block 100"])
        }
    }
}
