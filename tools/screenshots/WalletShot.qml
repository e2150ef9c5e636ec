import QtQuick
import Orvanta
import "WalletFill.js" as Fill

// The main view on the wallet section, filled through the fake bridge. `variant` picks the state:
// "full" (balances, payments in flight, activity), "large" (the same with amounts in the tens of
// millions), "empty" (a new wallet whose Dogecoin address is
// only being watched), "paused" (a paused bridge while the Dogecoin node syncs), "offline" (a
// bridge that cannot be reached), "connecting" (no answer yet).
Item {
    id: page

    property string variant: "full"
    property QtObject model: null
    property bool ready: false

    function settled() {
        if (!model || model.address === undefined)
            return false
        switch (variant) {
        case "full":
        case "large": return model.status !== undefined && model.vm !== undefined
                            && model.doge !== undefined && model.deposits.length > 0
        case "empty": return model.vm !== undefined && model.dogeNote !== undefined
        case "paused": return model.status !== undefined && model.status.paused !== undefined
        case "offline": return model.connectionError !== undefined
        default: return true
        }
    }

    Timer {
        interval: 50
        repeat: true
        running: !page.ready
        onTriggered: page.ready = page.settled()
    }

    Component.onCompleted: {
        Fill.serve(harness, harness.keyA, { empty: variant === "empty", noDogecoin: variant === "empty",
                                            large: variant === "large" })
        if (variant === "paused") {
            const status = harness.status()
            status.dogecoinSync = { headers: 5200000, progress: 0.4567, syncing: true }
            status.paused = { reason: "Signers are rotating keys" }
            harness.setStatus(status)
        }
        const first = harness.makeModel()
        first.importKey(harness.keyA).then(function (r) {
            if (variant === "offline")
                harness.override("GET", "api/status", 503, { error: "The bridge is down for maintenance." })
            if (variant === "connecting")
                harness.override("GET", "api/status", 0)
            harness.endModel(first)
            page.model = harness.makeModel()
            if (variant === "full" || variant === "large")
                Fill.payments(harness, page.model)
        })
    }

    Loader {
        anchors.fill: parent
        active: page.model !== null
        sourceComponent: RootView {
            model: page.model
        }
    }
}
