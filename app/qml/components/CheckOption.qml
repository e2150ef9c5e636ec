import QtQuick
import QtQuick.Templates as T
import Orvanta

// A check box with its text, in the window's palette.
T.CheckBox {
    id: control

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

    Accessible.role: Accessible.CheckBox
    Accessible.name: text

    indicator: Rectangle {
        x: control.leftPadding
        y: control.topPadding + (control.availableHeight - height) / 2
        implicitWidth: 18
        implicitHeight: 18
        radius: Theme.radiusS
        color: control.checked ? (control.down ? Qt.darker(Theme.ink, 1.2) : Theme.ink)
             : control.down ? Theme.controlPressed
             : control.hovered ? Theme.controlHover : Theme.controlFill
        border.width: control.checked ? 0 : 1
        border.color: control.hovered ? Theme.controlOutlineHover : Theme.controlOutline

        Symbol {
            anchors.centerIn: parent
            name: "checkmark"
            size: 15
            color: Theme.onTint(Theme.ink)
            visible: control.checked
        }
        FocusRing {
            target: parent
            targetRadius: Theme.radiusS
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
