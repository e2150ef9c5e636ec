import QtQuick
import Orvanta

// Stands in for the window's Main.qml until the module has one: the program's wiring needs a
// window that takes the model and the password prompt.
AppWindow {
    required property QtObject model
    required property QtObject presencePrompt

    title: "Orvanta Wallet"
    width: 860
    height: 600
    visible: true

    StyledText {
        anchors.centerIn: parent
        text: model.address === undefined ? "No wallet" : model.address
    }
    PresenceDialog {
        prompt: presencePrompt
    }
}
