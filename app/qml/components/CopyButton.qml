pragma ComponentBehavior: Bound

import QtQuick
import Orvanta

// A plain button that copies `text`: it reads "Copied" for two seconds after each press, then
// "Copy" again. A `secret` is cleared from the clipboard a minute later unless anything else was
// copied since (the Clipboard singleton keeps that promise even after the button has gone).
Item {
    id: root

    // What is copied.
    property string text
    // A secret key, which must not stay on the clipboard.
    property bool secret: false
    property bool copied: false
    // The resets of "Copied" still waiting, one per press (a test may trigger them early).
    property var pendingResets: []

    implicitWidth: button.implicitWidth
    implicitHeight: button.implicitHeight

    function copy() {
        Clipboard.copy(root.text, root.secret)
        root.copied = true
        const reset = resetTimer.createObject(root)
        root.pendingResets = root.pendingResets.concat([reset])
        reset.start()
    }

    Component {
        id: resetTimer

        Timer {
            id: reset
            interval: 2000
            onTriggered: {
                root.copied = false
                root.pendingResets = root.pendingResets.filter(t => t !== reset)
                reset.destroy()
            }
        }
    }

    PlainButton {
        id: button
        objectName: "copyButton"
        anchors.fill: parent
        text: root.copied ? qsTr("Copied") : qsTr("Copy")
        onClicked: root.copy()
    }
}
