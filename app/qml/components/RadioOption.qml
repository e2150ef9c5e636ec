import QtQuick
import QtQuick.Templates as T
import Orvanta

// One choice of a group of radio buttons, in the window's palette. Choices of one group share a
// parent or a ButtonGroup. At the keyboard the group is one stop, as on the desktop: Tab reaches
// only its chosen option (any option while none is chosen) and leaves the group from there; the
// arrow keys move to the previous or next option, round from the last to the first, and choose
// it.
T.RadioButton {
    id: control

    readonly property T.ButtonGroup group: T.ButtonGroup.group

    // The options of the group that can be chosen now, in reading order (a ButtonGroup lists them
    // in no particular order).
    function options() {
        const all = control.group ? control.group.buttons
                                  : control.parent ? control.parent.children : []
        const out = []
        for (let i = 0; i < all.length; ++i) {
            const option = all[i]
            if (option instanceof T.RadioButton && option.visible && option.enabled)
                out.push({ option: option, at: option.mapToItem(null, 0, 0) })
        }
        out.sort((a, b) => a.at.y !== b.at.y ? a.at.y - b.at.y : a.at.x - b.at.x)
        return out.map(entry => entry.option)
    }

    function chooseBeside(step) {
        const all = options()
        const at = all.indexOf(control)
        if (at < 0)
            return
        const next = all[(at + step + all.length) % all.length]
        // Focus first: this option leaves the Tab order once it is no longer chosen.
        KeyboardFocus.give(next)
        if (!next.checked) {
            // As a click chooses it (its binding of `checked` stays).
            next.toggle()
            next.toggled()
        }
    }

    focusPolicy: !group || checked || group.checkedButton === null ? Qt.StrongFocus : Qt.ClickFocus
    Keys.onUpPressed: chooseBeside(-1)
    Keys.onLeftPressed: chooseBeside(-1)
    Keys.onDownPressed: chooseBeside(1)
    Keys.onRightPressed: chooseBeside(1)

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding,
                             implicitIndicatorHeight + topPadding + bottomPadding)
    padding: Theme.controlPaddingV
    spacing: Theme.spaceM
    hoverEnabled: true
    font.family: Theme.uiFont.family
    font.pointSize: Theme.body
    opacity: enabled ? 1 : 0.6

    Accessible.role: Accessible.RadioButton
    Accessible.name: text

    indicator: Rectangle {
        x: control.leftPadding
        y: control.topPadding + (control.availableHeight - height) / 2
        implicitWidth: 18
        implicitHeight: 18
        radius: 9
        color: control.checked ? Theme.ink
             : control.down ? Theme.controlPressed
             : control.hovered ? Theme.controlHover : Theme.controlFill
        border.width: control.checked ? 0 : 1
        border.color: control.hovered ? Theme.controlOutlineHover : Theme.controlOutline

        Rectangle {
            anchors.centerIn: parent
            width: 7
            height: 7
            radius: 3.5
            color: Theme.onTint(Theme.ink)
            visible: control.checked
        }
        FocusRing {
            target: parent
            targetRadius: 9
            visible: control.visualFocus
        }
    }

    contentItem: Text {
        leftPadding: control.indicator.width + control.spacing
        text: control.text
        font: control.font
        color: Theme.text
        verticalAlignment: Text.AlignVCenter
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        Accessible.ignored: true
    }
}
