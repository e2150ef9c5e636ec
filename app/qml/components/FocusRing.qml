import QtQuick
import Orvanta

// The ring around a control that has keyboard focus, drawn just outside `target` (the ring's
// parent or a sibling).
Rectangle {
    property Item target: parent
    property real targetRadius: Theme.radiusM

    anchors.fill: target
    anchors.margins: -3
    radius: targetRadius + 3
    color: "transparent"
    border.width: 2
    border.color: Theme.focusRing
    Accessible.ignored: true
}
