pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Templates as T
import Orvanta

// A modal sheet over the window: centred, on the surface colour with a soft shadow, the window
// dimmed behind it. Escape closes it (rejected, then closed). While it is open, Return and Enter
// press `defaultButton` when that button is visible and enabled, unless a button has keyboard
// focus (that button takes them); with none set they do nothing here. Closed, it hands keyboard
// focus back to what had it when it opened. The content (one child, which is made to fill the
// sheet) brings its own padding; the sheet takes its implicit size unless given a width.
T.Dialog {
    id: sheet

    property T.AbstractButton defaultButton: null

    modal: true
    focus: true
    closePolicy: T.Popup.CloseOnEscape
    anchors.centerIn: T.Overlay.overlay
    padding: 0

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            contentWidth + leftPadding + rightPadding,
                            implicitHeaderWidth, implicitFooterWidth)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             contentHeight + topPadding + bottomPadding
                             + (implicitHeaderHeight > 0 ? implicitHeaderHeight + spacing : 0)
                             + (implicitFooterHeight > 0 ? implicitFooterHeight + spacing : 0))

    // The sheet is one modal dialog named by its title for assistive technology: the popup's own
    // item (ModalScope), so its content is a plain item.
    contentItem: Item {}
    // Readers are told that the view behind went, or came back (from the moment the sheet
    // begins to close).
    onVisibleChanged: ModalScope.changed(T.Overlay.overlay)
    onClosingChanged: ModalScope.changed(T.Overlay.overlay)

    // Shown and not on its way out. (`opened` waits for the entering transition, which does not
    // run for a sheet opened before its window is first shown.)
    property bool closing: false
    // What had keyboard focus when the sheet opened.
    property Item opener: null
    onAboutToShow: {
        closing = false
        opener = KeyboardFocus.inUse(sheet.parent)
    }
    onAboutToHide: closing = true
    onClosed: {
        KeyboardFocus.returnTo(opener, sheet.parent)
        opener = null
    }
    readonly property bool defaultReady: visible && !closing && defaultButton !== null
                                         && defaultButton.visible && defaultButton.enabled

    // The one child fills the sheet's inner area.
    function fillWithContent() {
        if (contentChildren.length === 1)
            contentChildren[0].anchors.fill = contentItem
    }
    onContentChildrenChanged: fillWithContent()
    Component.onCompleted: {
        fillWithContent()
        // (Its own item is the dialog that assistive technology meets.)
        ModalScope.makeDialog(contentItem)
    }

    enter: Transition {
        NumberAnimation { property: "opacity"; from: 0; to: 1; duration: Theme.sheetIn }
        NumberAnimation { property: "scale"; from: 0.97; to: 1; duration: Theme.sheetIn; easing.type: Easing.OutCubic }
    }
    exit: Transition {
        NumberAnimation { property: "opacity"; from: 1; to: 0; duration: Theme.sheetOut }
    }

    background: Item {
        // The shadow fades outwards, a little lower than the sheet.
        SoftShadow {
            anchors.fill: parent
            radius: Theme.radiusL
            blur: 14
            offsetY: 3
        }
        Rectangle {
            anchors.fill: parent
            radius: Theme.radiusL
            color: Theme.surface
            border.width: 1
            border.color: Theme.separator
        }
    }

    T.Overlay.modal: Rectangle {
        color: Theme.dim
        Behavior on opacity { NumberAnimation { duration: Theme.sheetIn } }
    }

    // (A focused button takes Return and Enter before this shortcut: ButtonBase accepts them as
    // a shortcut override.)
    Shortcut {
        sequences: ["Return", "Enter"]
        enabled: sheet.defaultReady
        onActivated: sheet.defaultButton.clicked()
    }
}
