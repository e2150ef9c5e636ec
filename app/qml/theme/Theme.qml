pragma Singleton
import QtQuick
import Orvanta

// The window's palette, fonts and symbols, shared by every view.
//
// The nine named colours each have a light and a dark value; `dark` follows the desktop (the
// Appearance singleton), so every binding to a colour repaints when the desktop switches. The
// surface colours below them are what the controls are drawn with.
//
// Text styles are point sizes relative to the desktop's UI font, in the proportions of a body text
// of 13: title1 22, title2 17, title3 15, headline 13 (semibold), subheadline 11, callout 12,
// caption 10. `scaled(n)` gives any other size on that scale, never below `smallest` (11 pixels
// at the usual 96 dots per inch), so that no text is too small to read at a common desktop size.
QtObject {
    id: theme

    readonly property bool dark: Appearance.dark

    function pick(light, darkValue) {
        return theme.dark ? darkValue : light
    }

    // The palette.
    readonly property color ink: pick("#16233A", "#E7ECF2")
    readonly property color slate: pick("#4A576B", "#A3AFC0")
    readonly property color red: pick("#B3261E", "#FF9B92")
    readonly property color amber: pick("#7D5F10", "#E2C46D")
    readonly property color gold: pick("#B8912A", "#D4AB45")
    readonly property color cream: pick("#F4ECD6", "#2A2A24")
    readonly property color teal: pick("#1D6F6A", "#4FB3A9")
    readonly property color tealInk: pick("#1D6F6A", "#7FD0C7")
    readonly property color tealWash: pick("#D9ECE9", "#1B3438")

    // A palette colour by its name ("red", "amber", ...), as the view texts name them.
    function tone(name) {
        switch (name) {
        case "ink": return ink
        case "slate": return slate
        case "red": return red
        case "amber": return amber
        case "gold": return gold
        case "cream": return cream
        case "teal": return teal
        case "tealInk": return tealInk
        case "tealWash": return tealWash
        default: return text
        }
    }

    // Surfaces and controls.
    readonly property color window: pick("#F6F5F1", "#16181C")
    readonly property color sidebar: pick("#ECEAE3", "#1D2024")
    readonly property color surface: pick("#FFFFFF", "#202329")
    readonly property color text: pick("#1A2232", "#E7ECF2")
    readonly property color separator: withAlpha(slate, dark ? 0.28 : 0.22)
    readonly property color controlFill: pick("#FFFFFF", "#2A2E35")
    readonly property color controlHover: pick("#F1F0EB", "#323741")
    readonly property color controlPressed: pick("#E3E1DA", "#3B414C")
    readonly property color controlBorder: withAlpha(slate, dark ? 0.45 : 0.38)
    // The outline that alone shows where a control is (a radio button's ring, a check box, a text
    // field), at least 3:1 against every surface it sits on and its own fill in both appearances;
    // darker still (lighter in the dark appearance) under the pointer.
    readonly property color controlOutline: withAlpha(slate, dark ? 0.62 : 0.72)
    readonly property color controlOutlineHover: withAlpha(slate, dark ? 0.85 : 0.9)
    readonly property color fieldFill: pick("#FFFFFF", "#1B1E23")
    readonly property color placeholder: withAlpha(slate, 0.75)
    readonly property color selection: withAlpha(teal, dark ? 0.45 : 0.28)
    // Opaque, at least 3:1 against every surface it is drawn on in both appearances.
    readonly property color focusRing: tealInk
    readonly property color shadow: pick(Qt.rgba(0.09, 0.14, 0.23, 0.18), Qt.rgba(0, 0, 0, 0.5))
    readonly property color dim: pick(Qt.rgba(0.09, 0.11, 0.16, 0.28), Qt.rgba(0, 0, 0, 0.5))

    // The same colour at another opacity.
    function withAlpha(c, alpha) {
        return Qt.rgba(c.r, c.g, c.b, alpha)
    }

    // The text colour that reads on a fill of colour `c`: white on dark fills, ink-dark on light.
    function onTint(c) {
        const luminance = 0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b
        return luminance > 0.55 ? "#16233A" : "#FFFFFF"
    }

    // Fonts.
    // (Qt 6.4's linter does not know the application object's font.)
    readonly property font uiFont: Qt.application.font // qmllint disable type
    readonly property real body: uiFont.pointSize > 0 ? uiFont.pointSize
                                                      : Math.max(1, uiFont.pixelSize * 0.75)
    readonly property real smallest: 8.25
    function scaled(points) {
        return Math.max(smallest, body * points / 13)
    }
    readonly property real title1: scaled(22)
    readonly property real title2: scaled(17)
    readonly property real title3: scaled(15)
    readonly property real headline: body
    readonly property real subheadline: scaled(11)
    readonly property real callout: scaled(12)
    readonly property real caption: scaled(10)

    // Size and weight of a named text style.
    function size(style) {
        switch (style) {
        case "title1": return title1
        case "title2": return title2
        case "title3": return title3
        case "headline": return headline
        case "subheadline": return subheadline
        case "callout": return callout
        case "caption": return caption
        default: return body
        }
    }
    function weight(style) {
        return style === "headline" ? demiBold : Font.Normal
    }
    // Medium and semibold as the UI font draws them: a family without those faces draws the
    // nearest it has (Regular, Bold), and asking for that at once spares a font for each.
    readonly property int medium: Format.nearestWeight(uiFont.family, Font.Medium)
    readonly property int demiBold: Format.nearestWeight(uiFont.family, Font.DemiBold)

    // The desktop's fixed-width font at body size: keys, addresses, typed amounts.
    readonly property string monoFamily: Format.fixedFontFamily
    readonly property font mono: Qt.font({ family: monoFamily, pointSize: body })

    // Symbols: each name the views use, as a glyph of the Material Icons font.
    readonly property string symbolFamily: "Material Icons"
    readonly property var symbols: ({
        "wallet.bifold": "\ue850",
        "arrow.down.to.line.circle": "\uf181",
        "arrow.up.to.line.circle": "\uf182",
        "qrcode": "\uef6b",
        "gearshape": "\ue8b8",
        "arrow.clockwise": "\ue5d5",
        "wifi.exclamationmark": "\uf064",
        "checkmark.circle.fill": "\ue86c",
        "exclamationmark.triangle.fill": "\ue002",
        "hourglass": "\ue88b",
        "arrow.right": "\ue5c8",
        "bolt.circle.fill": "\ue932",
        "touchid": "\uf042",
        "checkmark": "\ue5ca",
        "circle": "\ue836"
    })
    function symbol(name) {
        return symbols[name] ?? ""
    }

    // Spacing between the items of a stack or a row, smallest to largest.
    readonly property int spaceXXS: 2
    readonly property int spaceXS: 4
    readonly property int spaceS: 6
    readonly property int spaceM: 8
    readonly property int spaceL: 10
    readonly property int spaceXL: 12
    readonly property int spaceXXL: 16
    // Spacing between the blocks of a view or a sheet, smallest to largest.
    readonly property int blockGapS: 14
    readonly property int blockGapM: 18
    readonly property int blockGapL: 22
    readonly property int blockGapXL: 24
    readonly property int blockGapXXL: 26
    readonly property int blockGapXXXL: 28

    // Padding inside a frame: a control's label, a bar, a card, a tile, a page or sheet.
    readonly property int paddingXS: 4
    readonly property int paddingS: 8
    readonly property int paddingM: 10
    readonly property int paddingL: 12
    readonly property int paddingXL: 14
    readonly property int paddingXXL: 16
    readonly property int pagePadding: 28
    // The smallest width and height of anything pressed, ticked or typed into, so that it is easy
    // to hit with the pointer.
    readonly property int minimumTarget: 24
    // A dialog's inset (the confirmation and password dialogs, the review sheet).
    readonly property int dialogPadding: 24
    // Around a control's label: the plain button, the check and radio options, the menus.
    readonly property int controlPaddingV: 3
    readonly property int controlPaddingH: 6
    // Above and below the text of a field or a menu item.
    readonly property int fieldPadding: 5

    // Corner radii: a confirmation square, a check box or menu highlight, a field, a card or
    // tile, a sheet.
    readonly property real radiusXS: 3
    readonly property real radiusS: 4
    readonly property real radiusField: 5
    readonly property real radiusM: 6
    readonly property real radiusL: 10

    // Motion. `reduceMotion` follows the desktop's wish for fewer animations; every duration below
    // is 0 then, so an animation that takes its duration from here ends at once.
    readonly property bool reduceMotion: Appearance.reduceMotion
    // A control's hover and press.
    readonly property int quick: reduceMotion ? 0 : 120
    // A sheet coming and going.
    readonly property int sheetIn: reduceMotion ? 0 : 140
    readonly property int sheetOut: reduceMotion ? 0 : 100
    // A digit rolling, a confirmation square filling.
    readonly property int roll: reduceMotion ? 0 : 450
}
