import QtQuick
import Orvanta

// The window's content: the main view while the model has an address and the vault holds the
// wallet file ("wallet-key.bin"), onboarding otherwise. Each is made anew when it is shown, with
// its own state fresh.
Item {
    id: root

    required property AppModel model

    readonly property bool hasWallet: model.address !== undefined && model.address !== null
                                      && model.hasWalletFile

    Loader {
        id: content
        objectName: "rootContent"
        anchors.fill: parent
        sourceComponent: root.hasWallet ? mainView : onboardingView
    }

    // (Not `pragma ComponentBehavior: Bound`: Qt 6.4's Loader cannot create a bound component. The
    // components below read the view's ids, which the linter's unqualified check is told to allow.)
    // qmllint disable unqualified
    Component {
        id: mainView
        MainView {
            model: root.model
        }
    }
    Component {
        id: onboardingView
        OnboardingView {
            model: root.model
        }
    }
    // qmllint enable unqualified
}
