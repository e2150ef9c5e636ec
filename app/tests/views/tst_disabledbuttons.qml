import QtQuick
import QtTest
import Orvanta
import "helpers.js" as H

// The coloured buttons of the forms while they cannot be pressed ("Review move" on teal, "Review
// withdrawal" on gold, "Review" on ink), as the window draws them over a real model in the light
// and the dark appearance: the label keeps at least 3:1 against its fill, measured on the
// rendered pixels.
Item {
    id: root
    width: 800
    height: 1200

    Component {
        id: moveInView
        MoveInView {
            width: 720
        }
    }
    Component {
        id: withdrawView
        WithdrawView {
            width: 720
        }
    }
    Component {
        id: walletView
        WalletView {
            width: 720
        }
    }

    // A window-coloured ground under the views, as in the window.
    Rectangle {
        anchors.fill: parent
        color: Theme.window
    }

    TestCase {
        name: "DisabledButtons"
        when: windowShown

        property QtObject model: null

        function init() {
            harness.reset()
            harness.serveWallet(harness.keyA)
        }

        function cleanup() {
            Appearance.forced = ""
        }

        function importedModel() {
            model = harness.makeModel()
            let done = false
            model.importKey(harness.keyA).then(function (r) { done = r.ok })
            tryVerify(() => done, 10000)
            tryVerify(() => !model.refreshing && model.doge !== undefined, 10000)
            return model
        }

        // WCAG relative luminance and contrast ratio of colours read from pixels.
        function luminance(c) {
            const lin = v => v <= 0.04045 ? v / 12.92 : Math.pow((v + 0.055) / 1.055, 2.4)
            return 0.2126 * lin(c.r) + 0.7152 * lin(c.g) + 0.0722 * lin(c.b)
        }
        function contrast(a, b) {
            const la = luminance(a)
            const lb = luminance(b)
            return (Math.max(la, lb) + 0.05) / (Math.min(la, lb) + 0.05)
        }

        // The contrast of a button's label against its fill as drawn: the fill is the commonest
        // pixel inside the button, the label the pixel that stands out from it most (the core of
        // the glyphs' strokes).
        function renderedContrast(button) {
            const image = grabImage(button)
            const counts = {}
            let fill = null
            let most = 0
            for (let y = 2; y < image.height - 2; ++y) {
                for (let x = 2; x < image.width - 2; ++x) {
                    const c = image.pixel(x, y)
                    const key = String(c)
                    counts[key] = (counts[key] || 0) + 1
                    if (counts[key] > most) {
                        most = counts[key]
                        fill = c
                    }
                }
            }
            let best = 1
            for (let y = 2; y < image.height - 2; ++y) {
                for (let x = 2; x < image.width - 2; ++x)
                    best = Math.max(best, contrast(fill, image.pixel(x, y)))
            }
            return best
        }

        function test_labelsStayReadable_data() {
            const rows = []
            for (const appearance of ["light", "dark"]) {
                rows.push({ tag: "Review move, " + appearance, view: moveInView,
                            label: "Review move", appearance: appearance })
                rows.push({ tag: "Review withdrawal, " + appearance, view: withdrawView,
                            label: "Review withdrawal", appearance: appearance })
                rows.push({ tag: "Review, " + appearance, view: walletView, label: "Review",
                            appearance: appearance })
            }
            return rows
        }

        function test_labelsStayReadable(data) {
            Appearance.forced = data.appearance
            importedModel()
            const view = createTemporaryObject(data.view, root, { model: model })
            const button = H.byName(view, data.label, Accessible.Button)
            verify(button !== null)
            verify(!button.enabled)
            waitForRendering(view)
            const ratio = renderedContrast(button)
            verify(ratio >= 3, data.label + " at " + ratio.toFixed(2) + ":1")
        }
    }
}
