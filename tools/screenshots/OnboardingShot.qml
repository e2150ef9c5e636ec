import QtQuick
import Orvanta

// Onboarding on a computer without a wallet. With `refused`, on one that cannot keep a device
// key, after "Create a new wallet" was pressed. With `unfinished`, on one whose vault holds a wallet
// key that a setup cut off stored without its address.
Item {
    id: page

    property bool refused: false
    property bool unfinished: false
    readonly property bool ready: !refused || view.result !== null

    OnboardingView {
        id: view
        anchors.fill: parent
        model: {
            if (page.refused)
                harness.setSecureElementAvailable(false)
            if (page.unfinished)
                harness.storeKeyWithoutAddress(harness.keyA)
            return harness.makeModel()
        }
        Component.onCompleted: {
            if (page.refused)
                createWallet()
        }
    }
}
