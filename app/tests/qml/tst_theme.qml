import QtQuick
import QtTest
import Orvanta

// The palette's nine colours in both appearances, switching all at once; the focus ring and the
// outlines of radio buttons, check boxes and text fields against the surfaces they are drawn on;
// the text styles on the desktop's font, none under 11 pixels, and the weights asked for as drawn;
// the symbol table.
TestCase {
    name: "Theme"
    when: windowShown

    readonly property var names: ["ink", "slate", "red", "amber", "gold", "cream", "teal",
                                  "tealInk", "tealWash"]

    function cleanup() {
        Appearance.forced = ""
    }

    function test_colours_data() {
        return [
            { tag: "light", appearance: "light", colours: ["#16233a", "#4a576b", "#b3261e", "#7d5f10",
              "#b8912a", "#f4ecd6", "#1d6f6a", "#1d6f6a", "#d9ece9"] },
            { tag: "dark", appearance: "dark", colours: ["#e7ecf2", "#a3afc0", "#ff9b92", "#e2c46d",
              "#d4ab45", "#2a2a24", "#4fb3a9", "#7fd0c7", "#1b3438"] },
        ]
    }

    function test_colours(data) {
        Appearance.forced = data.appearance
        compare(Theme.dark, data.appearance === "dark")
        for (let i = 0; i < names.length; ++i) {
            const c = Theme[names[i]]
            compare(c.toString(), data.colours[i], names[i])
            compare(c.a, 1, names[i] + " is opaque")
        }
    }

    function test_everyColourSwitchesWithTheAppearance() {
        Appearance.forced = "light"
        const light = names.map(n => Theme[n].toString())
        let changes = 0
        const counted = () => { ++changes }
        for (const n of names)
            Theme[n + "Changed"].connect(counted)
        Appearance.forced = "dark"
        for (const n of names)
            Theme[n + "Changed"].disconnect(counted)
        compare(changes, names.length)
        for (let i = 0; i < names.length; ++i) {
            // tealInk and teal share their light value, not their dark one.
            verify(Theme[names[i]].toString() !== light[i], names[i])
        }
    }

    // WCAG relative luminance and contrast ratio; `over` lays a colour with alpha on an opaque one.
    function luminance(c) {
        const lin = v => v <= 0.04045 ? v / 12.92 : Math.pow((v + 0.055) / 1.055, 2.4)
        return 0.2126 * lin(c.r) + 0.7152 * lin(c.g) + 0.0722 * lin(c.b)
    }
    function contrast(a, b) {
        const la = luminance(a)
        const lb = luminance(b)
        return (Math.max(la, lb) + 0.05) / (Math.min(la, lb) + 0.05)
    }
    function over(top, ground) {
        return Qt.rgba(top.r * top.a + ground.r * (1 - top.a), top.g * top.a + ground.g * (1 - top.a),
                       top.b * top.a + ground.b * (1 - top.a), 1)
    }

    // The ring a focused button draws: at least 2 pixels wide, in a colour that stands 3:1 against
    // every surface a control sits on (the window, the sidebar, sheets and cards, the tinted
    // tiles), in both appearances.
    function test_focusRingStandsOut_data() {
        return [{ tag: "light", appearance: "light" }, { tag: "dark", appearance: "dark" }]
    }

    function test_focusRingStandsOut(data) {
        Appearance.forced = data.appearance
        const button = createTemporaryQmlObject(
            "import Orvanta; BorderedButton { text: 'Review' }", this)
        const rings = []
        for (let i = 0; i < button.children.length; ++i) {
            const child = button.children[i]
            if (child.border !== undefined
                    && Qt.colorEqual(child.border.color, Theme.focusRing))
                rings.push(child)
        }
        compare(rings.length, 1, "one ring in the focus colour")
        verify(rings[0].border.width >= 2, "ring of " + rings[0].border.width + " px")
        for (const name of ["window", "sidebar", "surface", "cream", "tealWash"]) {
            const ground = Theme[name]
            compare(ground.a, 1, name + " is opaque")
            const ratio = contrast(over(Theme.focusRing, ground), ground)
            verify(ratio >= 3, name + ": " + ratio.toFixed(2) + ":1")
        }
    }

    // The outline that alone shows where a control is, at rest (not chosen, not ticked, not
    // focused, no pointer on it): at least 3:1 against the control's own fill and against every
    // surface a control sits on, in both appearances.
    function test_controlOutlinesStandOut_data() {
        const rows = []
        for (const appearance of ["light", "dark"]) {
            rows.push({ tag: "radio button's ring, " + appearance, appearance: appearance,
                        qml: "RadioOption { text: 'Orvanta' }", part: "indicator" })
            rows.push({ tag: "check box, " + appearance, appearance: appearance,
                        qml: "CheckOption { text: 'Saved' }", part: "indicator" })
            rows.push({ tag: "text field, " + appearance, appearance: appearance,
                        qml: "InputField { placeholderText: 'Server' }", part: "background" })
        }
        return rows
    }

    function test_controlOutlinesStandOut(data) {
        Appearance.forced = data.appearance
        const control = createTemporaryQmlObject("import Orvanta; " + data.qml, this)
        const outline = control[data.part]
        verify(outline.border.width >= 1, "outline of " + outline.border.width + " px")
        const edge = outline.border.color
        compare(outline.color.a, 1, "the fill is opaque")
        const fillRatio = contrast(over(edge, outline.color), outline.color)
        verify(fillRatio >= 3, "its fill: " + fillRatio.toFixed(2) + ":1")
        for (const name of ["window", "sidebar", "surface", "cream", "tealWash"]) {
            const ground = Theme[name]
            const ratio = contrast(over(edge, ground), ground)
            verify(ratio >= 3, name + ": " + ratio.toFixed(2) + ":1")
        }
    }

    function test_textStylesFollowTheDesktopFont() {
        const body = Qt.application.font.pointSize
        verify(body > 0)
        compare(Theme.body, body)
        fuzzyCompare(Theme.title1, body * 22 / 13, 0.001)
        fuzzyCompare(Theme.title2, body * 17 / 13, 0.001)
        fuzzyCompare(Theme.title3, body * 15 / 13, 0.001)
        fuzzyCompare(Theme.headline, body, 0.001)
        // Small styles do not go below 11 pixels.
        fuzzyCompare(Theme.subheadline, Math.max(8.25, body * 11 / 13), 0.001)
        fuzzyCompare(Theme.callout, Math.max(8.25, body * 12 / 13), 0.001)
        fuzzyCompare(Theme.caption, Math.max(8.25, body * 10 / 13), 0.001)
        compare(Theme.weight("headline"), Theme.demiBold)
        verify(Theme.monoFamily !== "")
        compare(Theme.mono.family, Theme.monoFamily)
        compare(Theme.mono.pointSize, body)
    }

    // A weight the family lacks is asked for as the weight it is drawn with, and where it has the
    // weight, or two are as near, as itself.
    function test_nearestWeight_data() {
        return [
            { tag: "Medium, drawn Book", family: "DejaVu Sans", weight: Font.Medium,
              nearest: Font.Normal },
            { tag: "DemiBold, drawn Bold", family: "DejaVu Sans", weight: Font.DemiBold,
              nearest: Font.Bold },
            { tag: "a weight it has", family: "DejaVu Sans", weight: Font.Bold, nearest: Font.Bold },
            { tag: "ExtraLight, which it has", family: "DejaVu Sans", weight: Font.ExtraLight,
              nearest: Font.ExtraLight },
            { tag: "Black, beyond its heaviest", family: "DejaVu Sans", weight: Font.Black,
              nearest: Font.Bold },
            { tag: "halfway between Book and ExtraLight", family: "DejaVu Sans", weight: 300,
              nearest: 300 },
            { tag: "the monospaced family", family: "DejaVu Sans Mono", weight: Font.DemiBold,
              nearest: Font.Bold }
        ]
    }
    function test_nearestWeight(data) {
        compare(Format.nearestWeight(data.family, data.weight), data.nearest)
    }

    // Asking for the weight drawn changes nothing that is drawn: the same face as before.
    function test_themeWeightsDrawTheFaceOfTheWeightAskedFor_data() {
        return [
            { tag: "medium", asked: Font.Medium, drawn: Theme.medium },
            { tag: "demiBold", asked: Font.DemiBold, drawn: Theme.demiBold }
        ]
    }
    function test_themeWeightsDrawTheFaceOfTheWeightAskedFor(data) {
        const make = weight => createTemporaryQmlObject(
            "import QtQuick; import Orvanta; Text { text: 'Dogecoin 1234'; font.family: Theme.uiFont.family; "
            + "font.pointSize: Theme.body; font.weight: " + weight + " }", this)
        const asked = make(data.asked)
        const drawn = make(data.drawn)
        compare(drawn.fontInfo.family, asked.fontInfo.family)
        compare(drawn.fontInfo.styleName, asked.fontInfo.styleName)
        compare(drawn.contentWidth, asked.contentWidth)
        verify(grabImage(drawn).equals(grabImage(asked)), "the same pixels")
    }

    // Every text style is drawn at 11 pixels or more.
    function test_noTextUnderElevenPixels() {
        for (const style of ["title1", "title2", "title3", "headline", "body", "callout",
                             "subheadline", "caption"]) {
            const text = createTemporaryQmlObject(
                "import Orvanta; StyledText { text: 'Dogecoin 1234'; textStyle: '" + style + "' }",
                this)
            verify(text.fontInfo.pixelSize >= 11, style + " at " + text.fontInfo.pixelSize + " px")
        }
    }

    function test_symbols() {
        verify(Qt.fontFamilies().indexOf(Theme.symbolFamily) >= 0,
               "the symbol font is installed (fonts-material-design-icons-iconfont)")
        const named = ["wallet.bifold", "arrow.down.to.line.circle", "arrow.up.to.line.circle",
                       "qrcode", "gearshape", "arrow.clockwise", "wifi.exclamationmark",
                       "checkmark.circle.fill", "exclamationmark.triangle.fill", "hourglass",
                       "arrow.right", "bolt.circle.fill", "touchid", "checkmark", "circle"]
        const glyphs = new Set()
        for (const name of named) {
            const glyph = Theme.symbol(name)
            compare(glyph.length, 1, name)
            glyphs.add(glyph)
        }
        compare(glyphs.size, named.length, "each symbol has a glyph of its own")
        compare(Theme.symbol("no.such.symbol"), "")
    }
}
