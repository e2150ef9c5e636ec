import QtQuick
import Orvanta

// The Edit menu open over the onboarding view.
Item {
    id: page

    readonly property QtObject model: harness.makeModel()

    RootView {
        anchors.fill: parent
        model: page.model
    }

    // Once the window shows.
    Timer {
        interval: 100
        running: true
        onTriggered: page.Window.window.menuBar.menus[1].open()
    }
}
