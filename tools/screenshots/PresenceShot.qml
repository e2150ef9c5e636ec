import QtQuick
import Orvanta

// The device-password prompt: while a new password is chosen ("choose"), while the password is
// asked for ("password", also with `choosing` false), asked again after a wrong one with the way
// out of a forgotten one ("forgotten"), and that way out's confirmation ("recover").
Item {
    id: shot
    property bool choosing: true
    property string variant: choosing ? "choose" : "password"

    QtObject {
        id: prompt
        property bool active: false
        property bool choosing: shot.variant === "choose"
        property bool passwordRejected: shot.variant === "forgotten" || shot.variant === "recover"
        readonly property int minimumLength: 8
        property string reason: shot.variant === "choose"
            ? "Choose a device password. It protects the wallet key on this computer; you will type it each time the key is used."
            : shot.variant === "password" ? "send 12.5 DOGE on Orvanta" : "show your wallet key"
        function submit(password) {}
        function submitField(field) {}
        function clearField(field) { field.clear() }
        // The stand-in compares what was typed in the window, as the real prompt does in C++.
        function sameText(field, other) { return field.text === other.text }
        function longEnough(field) { return field.length >= minimumLength }
        function cancel() {}
        function recover() {}
    }

    PresenceDialog {
        id: dialog
        prompt: prompt
        Component.onCompleted: {
            prompt.active = true
            dialog.confirmingRecovery = shot.variant === "recover"
        }
    }
}
