import QtQuick
import QtQuick.Templates as T
import Orvanta

// A top-level window in the window's palette: its background, the desktop's UI font, and the
// control palette that the controls drawn from it (scroll bars, help tips, menus) read, in the
// light or dark appearance that the desktop asks for. Its keyboard focus is followed, so that a
// sheet hands it back to the control that opened it (KeyboardFocus).
T.ApplicationWindow {
    id: window

    Component.onCompleted: KeyboardFocus.watch(window)

    // F10 puts keyboard focus on the menus, as on GNOME and KDE (AppMenuBar).
    Shortcut {
        sequence: "F10"
        enabled: window.menuBar instanceof AppMenuBar && window.menuBar.visible
        onActivated: (window.menuBar as AppMenuBar).focusFirstMenu()
    }

    color: Theme.window
    font: Theme.uiFont

    palette.window: Theme.window
    palette.windowText: Theme.text
    palette.base: Theme.fieldFill
    palette.alternateBase: Theme.controlHover
    palette.text: Theme.text
    palette.button: Theme.controlFill
    palette.buttonText: Theme.text
    palette.brightText: Theme.surface
    palette.highlight: Theme.teal
    palette.highlightedText: Theme.onTint(Theme.teal)
    palette.placeholderText: Theme.placeholder
    palette.light: Theme.controlHover
    palette.midlight: Theme.controlHover
    palette.mid: Theme.withAlpha(Theme.slate, 0.55)
    palette.dark: Theme.slate
    palette.shadow: Theme.shadow
    palette.toolTipBase: Theme.dark ? "#2E333B" : "#1A2232"
    palette.toolTipText: Theme.dark ? "#E7ECF2" : "#F6F5F1"
    palette.link: Theme.ink
    palette.linkVisited: Theme.ink
}
