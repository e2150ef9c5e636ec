import QtQuick
import Orvanta

// The device-password prompt while a new password is chosen, or, with `choosing` false, while
// the password is asked for.
Item {
    id: page
    property bool choosing: true

    QtObject {
        id: prompt
        property bool active: false
        property bool choosing: page.choosing
        property string reason: page.choosing ? "Choose the password that protects the wallet's key on this computer. You type it whenever the key is used." : "send 12.5 DOGE on Orvanta"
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
