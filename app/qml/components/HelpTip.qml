import QtQuick
import QtQuick.Templates as T
import Orvanta

// Help text for the item it is made in (its `parent`), shown above it in a small dark box, in the
// window's palette, `delay` milliseconds after it is made visible.
T.ToolTip {
    id: tip

    x: parent ? (parent.width - implicitWidth) / 2 : 0
    y: -implicitHeight - 3
    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            contentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             contentHeight + topPadding + bottomPadding)
    margins: Theme.spaceS
    padding: Theme.spaceS
    closePolicy: T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutsideParent
                 | T.Popup.CloseOnReleaseOutsideParent

    contentItem: StyledText {
        text: tip.text
        color: tip.palette.toolTipText
    }

    background: Rectangle {
        color: tip.palette.toolTipBase
        border.color: tip.palette.dark
    }
}
