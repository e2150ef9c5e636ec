import QtQuick
import Orvanta

// Help, About over the onboarding view.
Item {
    id: page

    readonly property QtObject model: harness.makeModel()

    RootView {
        anchors.fill: parent
        model: page.model
    }
    AboutSheet {
        Component.onCompleted: open()
    }
}
