import QtQuick
import Orvanta

// The window's content: the main view while the model has an address and the vault holds the
// wallet file ("wallet-key.bin"), onboarding otherwise. Each is made anew when it is shown, with
// its own state fresh. When the settings file could not be used, a bar above says why.
Item {
    id: root

    required property AppModel model

    readonly property bool hasWallet: model.address !== undefined && model.address !== null
                                      && model.hasWalletFile

    Rectangle {
        id: settingsBar
        objectName: "settingsProblem"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        visible: root.model.settingsProblem !== ""
        height: visible ? settingsText.implicitHeight + 20 : 0
        color: Theme.amber

        StyledText {
            id: settingsText
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            anchors.leftMargin: 28
            anchors.rightMargin: 28
            text: root.model.settingsProblem
            textStyle: "callout"
            announced: true
            color: Theme.onTint(Theme.amber)
        }
    }

    Loader {
        id: content
        objectName: "rootContent"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: settingsBar.bottom
        anchors.bottom: parent.bottom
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
