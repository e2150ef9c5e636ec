pragma ComponentBehavior: Bound

import QtQuick
import Orvanta

// A soft shadow under a shape of corner `radius` (half the width for a disc): translucent copies of
// the shape in `color`, each a little larger than the last, so that the shade is deepest under the
// shape and fades over `blur` points beyond its edge, moved `offsetY` points down. Place it under
// the shape with the shape's geometry (anchors.fill); it draws nothing inside an opaque shape that
// a person would see.
Item {
    id: shadow

    property real radius: 0
    property real blur: 10
    property real offsetY: 4
    // The shade at its deepest; its alpha is the shadow's opacity.
    property color color: Theme.shadow

    readonly property int layers: Math.max(1, Math.round(blur))

    Accessible.ignored: true

    Repeater {
        model: shadow.layers

        Rectangle {
            required property int index
            // From 0.6 of the blur inside the edge to 0.8 of it outside.
            readonly property real spread: shadow.blur * (index / shadow.layers * 1.4 - 0.6)

            x: -spread
            y: shadow.offsetY - spread
            width: shadow.width + 2 * spread
            height: shadow.height + 2 * spread
            radius: Math.max(0, shadow.radius + spread)
            color: Qt.rgba(shadow.color.r, shadow.color.g, shadow.color.b,
                           shadow.color.a / shadow.layers * 1.3)
        }
    }
}
