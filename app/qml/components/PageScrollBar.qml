import QtQuick
import QtQuick.Templates as T
import Orvanta

// The scroll bar of a page's scroll area: a thin rounded thumb that shows while the page moves or
// the pointer is on it and fades a moment after; it darkens while dragged. Drawn in the window's
// palette.
T.ScrollBar {
    id: bar

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding)
    padding: 2
    visible: policy !== T.ScrollBar.AlwaysOff
    minimumSize: orientation === Qt.Horizontal ? height / width : width / height

    contentItem: Rectangle {
        implicitWidth: bar.interactive ? 6 : 2
        implicitHeight: bar.interactive ? 6 : 2
        radius: width / 2
        color: bar.pressed ? bar.palette.dark : bar.palette.mid
        opacity: 0

        states: State {
            name: "shown"
            when: bar.policy === T.ScrollBar.AlwaysOn || (bar.active && bar.size < 1)
            PropertyChanges { bar.contentItem.opacity: 0.75 }
        }
        transitions: Transition {
            from: "shown"
            SequentialAnimation {
                PauseAnimation { duration: 450 }
                NumberAnimation {
                    target: bar.contentItem
                    property: "opacity"
                    to: 0
                    duration: Theme.roll / 2
                }
            }
        }
    }
}
