import QtQuick
import Orvanta

// The device-password prompt while a new password is chosen: the program's presence prompt,
// asked for one (see Screenshots.cpp).
Item {
    PresenceDialog {
        prompt: presencePrompt
    }
}
