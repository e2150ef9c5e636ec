import QtQuick
import Orvanta

// The device-password prompt while a new password is chosen.
Item {
    QtObject {
        id: prompt
        property bool active: false
        property bool choosing: true
        property string reason: "Choose the password that protects the wallet's key on this computer. You type it whenever the key is used."
        function submit(password) {}
        function submitField(field) {}
        function clearField(field) { field.clear() }
        function sameText(field, other) { return true }
        function cancel() {}
    }

    PresenceDialog {
        prompt: prompt
        Component.onCompleted: prompt.active = true
    }
}
