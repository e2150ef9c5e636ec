import QtQuick
import Orvanta

// Onboarding on a computer without a wallet. With `refused`, on one that cannot keep a device
// key, after "Create a new wallet" was pressed.
Item {
    id: page

    property bool refused: false
    readonly property bool ready: !refused || view.result !== null

    OnboardingView {
        id: view
        anchors.fill: parent
        model: {
            if (page.refused)
                harness.setSecureElementAvailable(false)
            return harness.makeModel()
        }
        Component.onCompleted: {
            if (page.refused)
                createWallet()
        }
    }
}
