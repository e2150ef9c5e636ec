import QtQuick
import QtQuick.Templates as T
import Orvanta

// One command of a menu in the window's palette, with its keyboard shortcut shown at the right.
T.MenuItem {
    id: control

    // The shortcut as the person types it ("Ctrl+Q"): shown, and given to assistive technology as
    // the key binding of the item's Press action (cpp/AccessibleActions.h).
    property string hint

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding)
    topPadding: Theme.fieldPadding
    bottomPadding: Theme.fieldPadding
    leftPadding: Theme.paddingL
    rightPadding: Theme.paddingL
    font.family: Theme.uiFont.family
    font.pointSize: Theme.body
    opacity: enabled ? 1 : 0.45

    Accessible.role: Accessible.MenuItem
    Accessible.name: text.replace("&", "")

    contentItem: Item {
        implicitWidth: label.implicitWidth + (control.hint !== "" ? 32 + hintLabel.implicitWidth : 0)
        implicitHeight: label.implicitHeight

        Text {
            id: label
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            text: control.text.replace("&", "")
            font: control.font
            color: control.highlighted ? Theme.onTint(Theme.ink) : Theme.text
            textFormat: Text.PlainText
            Accessible.ignored: true
        }
        Text {
            id: hintLabel
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            text: control.hint
            font: control.font
            color: control.highlighted ? Theme.onTint(Theme.ink) : Theme.slate
            textFormat: Text.PlainText
            Accessible.ignored: true
        }
    }

    background: Rectangle {
        implicitWidth: 200
        implicitHeight: 26
        x: 4
        width: control.width - 8
        radius: Theme.radiusS
        color: control.highlighted ? Theme.ink : "transparent"
    }
}
