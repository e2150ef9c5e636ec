import QtQuick
import QtQuick.Templates as T
import Orvanta

// A rounded card (radius 6) filled with `fill`, with an optional stripe of colour `stripe` lying
// over its leading edge: rounded on the two leading corners, square on the trailing ones. The
// content is the card's one child, which fills the card inset by `padding`.
T.Pane {
    id: card

    property color fill: Theme.surface
    // The stripe's colour; transparent for none.
    property color stripe: "transparent"
    property real stripeWidth: 5
    property real radius: Theme.radiusM

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            contentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             contentHeight + topPadding + bottomPadding)
    padding: Theme.paddingXXL

    // The one child fills the card's inner area, so that its texts wrap at the card's width.
    function fillWithContent() {
        if (contentChildren.length === 1)
            contentChildren[0].anchors.fill = contentItem
    }
    onContentChildrenChanged: fillWithContent()
    Component.onCompleted: fillWithContent()

    background: Item {
        Rectangle {
            anchors.fill: parent
            radius: card.radius
            color: card.fill
        }
        Item {
            width: card.stripeWidth
            height: parent.height
            clip: true
            visible: card.stripe.a > 0

            Rectangle {
                width: card.stripeWidth + 2 * card.radius
                height: parent.height
                radius: card.radius
                color: card.stripe
            }
        }
    }
}
